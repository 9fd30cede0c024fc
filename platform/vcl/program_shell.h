// The window system's services that the audio output's version check needs, as an interface
// with no window system in it, so that code without Qt can be handed them.
#pragma once

#include <string>

class ProgramShell {
public:
    virtual ~ProgramShell() = default;
    // A box with the error icon and no owner window; once it is dismissed the program ends the
    // normal way (exit handlers run) with exit code 0. Never returns.
    [[noreturn]] virtual void ShowVersionError(const std::string& text) = 0;
};
