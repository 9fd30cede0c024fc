// What the audio output's version check needs of the window system, as an interface with no
// window system in it: the window module hands it an implementation.
#pragma once

#include <string>

class ProgramShell {
public:
    virtual ~ProgramShell() = default;
    // A box with the error icon and no owner window; once it is dismissed the program ends the
    // normal way (exit handlers run) with exit code 0. Never returns: the command ends there,
    // by an exception that the window system's handler of commands takes without a word.
    [[noreturn]] virtual void ShowVersionError(const std::string& text) = 0;
};
