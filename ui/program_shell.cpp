#include "program_shell.h"

#include <cstdlib>

#include "system_services.h"

void DesktopShell::ShowVersionError(const std::string& text)
{
    // Further clicks can open further boxes inside this one; dismissing any of them ends the
    // program at once, not only once the later ones are gone too.
    ShowMessageBox(nullptr, text, "", BoxIcon::Error, [this] { Exit(0); });
}

void DesktopShell::Exit(int code)
{
    // Exit handlers and static destructors run; the output is left as it is.
    std::exit(code);
}
