// Everything the program does with the audio library: the version check, opening the default
// device with the one sine stream, starting it, and closing it all again.
#pragma once

#include <string>

#include "bass.h"
#include "program_shell.h"

// The main window as the audio output sees it.
class OutputWindow {
public:
    virtual ~OutputWindow() = default;
    // Handed to BASS_Init.
    virtual void* WindowHandle() = 0;
    // A modal box owned by the window, with no icon and no title of its own, showing `text`;
    // returns once dismissed.
    virtual void ShowErrorBox(const std::string& text) = 0;
};

inline constexpr uint32_t RequiredLibraryVersion = 0x0203;

// A loaded library of another version ends the program after telling the user so.
void VersionCheck(ProgramShell& shell);

// Stops and releases whatever is open; harmless when nothing is.
void StopSequence();

// Opens the default device and creates the sine stream into `stream`, silent until
// PlaybackStart. On failure the window shows the error and the result is false; `stream`
// keeps its value when the device fails and is 0 when the stream fails.
bool OpenSequence(OutputWindow& window, BASS_Handle& stream);

// Starts the stream; on failure the window shows the error and the result is false.
bool PlaybackStart(OutputWindow& window, BASS_Handle stream);
