#include "desktop_shell.h"

#include <cstdlib>

#include "system_services.h"

void DesktopShell::ShowVersionError(const std::string& text)
{
    // Further clicks can open further boxes inside this one; dismissing any of them ends the
    // program at once, not only once the later ones are gone too. Exit handlers and static
    // destructors run; the output is left as it is.
    ShowMessageBox(nullptr, text, "", BoxIcon::Error, [] { std::exit(0); });
    // The box returns only once dismissed, and dismissing it has ended the program.
    std::abort();
}
