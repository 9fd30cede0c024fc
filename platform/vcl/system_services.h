// The window system's services: the thread's message queue with its quit request, message
// boxes, and a millisecond tick counter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

// One message taken from the queue: the quit request, or window-system input for a window.
struct TMsg {
    bool quit = false;
    int exitCode = 0;
};

// Asks the message loop to end with `exitCode` once it reads the request. The request waits in
// the queue until someone takes it: the main loop, or a pause that pumps the queue itself.
void PostQuitMessage(int exitCode);
// Takes the quit request off the queue if one waits. Otherwise the message stands for all
// window-system input, since Qt hands input out only by delivering it. Always true.
bool PeekMessage(TMsg& message);
// For the main loop: as PeekMessage, but false for the quit request.
bool GetMessage(TMsg& message);
// Turns key presses into characters; Qt does that while it delivers them.
void TranslateMessage(const TMsg& message);
// Delivers the input that a non-quit message stands for to its windows: what waits or, when
// nothing does, what arrives first within `waitMs` milliseconds (0: no wait), so that a loop
// around it sleeps instead of polling. The quit request ends a wait at once.
void DispatchMessage(const TMsg& message, uint32_t waitMs = 0);
inline constexpr uint32_t WaitForever = 0xFFFFFFFF;

// Ends the program once the commands that run have returned: unlike the quit request, it ends
// every loop that runs, the boxes' and the pauses' too, no further command starts, and the main
// loop then ends with `exitCode`, so that the program ends through main and Qt goes down in
// order.
void EndProgram(int exitCode);
// Whether EndProgram was called.
bool ProgramEnding();

enum class BoxIcon { None, Error };

// A modal box with one OK button that returns once dismissed; its text shows as it is, never as
// markup. With an owner, the owner is blocked while it shows; without one, every window stays
// usable. An empty caption gives the desktop's default title. `onDismissed` runs the moment the
// user dismisses the box: boxes without owner nest, so one opened earlier returns only once the
// later ones have.
void ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                    BoxIcon icon, const std::function<void()>& onDismissed = {});
// The title of boxes that bring none of their own.
inline constexpr const char* DefaultBoxTitle = "Fehler";

// Milliseconds since an arbitrary start, in 32 bits that wrap about every 49.7 days.
uint32_t GetTickCount();
// Replaces the tick counter (nullptr: the real one again), for tests.
void SetTickCountSource(uint32_t (*source)());
