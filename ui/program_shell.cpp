#include "program_shell.h"

#include <cstdlib>

#include "system_services.h"

void DesktopShell::ShowVersionError(const std::string& text)
{
    ShowMessageBox(nullptr, text, "", BoxIcon::Error);
}

void DesktopShell::Exit(int code)
{
    // Exit handlers and static destructors run; the output is left as it is.
    std::exit(code);
}
