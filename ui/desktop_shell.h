// The window system's side of the version check: an error box without owner, then the
// program's normal exit.
#pragma once

#include "program_shell.h"

class DesktopShell : public ProgramShell {
public:
    [[noreturn]] void ShowVersionError(const std::string& text) override;
};
