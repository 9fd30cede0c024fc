// Everything the program does with the audio library: the version check, opening the default
// device with the one sine stream, starting it, and closing it all again.
#pragma once

#include <string>

#include "bass.h"

// The main window as the audio output sees it.
class OutputWindow {
public:
    virtual ~OutputWindow() = default;
    // Handed to BASS_Init.
    virtual void* WindowHandle() = 0;
    // A modal box owned by the window with ErrorBoxText(message); returns once dismissed.
    virtual void ShowError(const std::string& message) = 0;
};

// The window system's services that the version check needs.
class ProgramShell {
public:
    virtual ~ProgramShell() = default;
    // A modal box with the error icon and no owner window; returns once dismissed.
    virtual void ShowVersionError(const std::string& text) = 0;
    // Ends the program the normal way (exit handlers run); never returns.
    [[noreturn]] virtual void Exit(int code) = 0;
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

// The text of an error box: the message and, on a second line, the library's error code of
// the call that just failed.
std::string ErrorBoxText(const std::string& message);
