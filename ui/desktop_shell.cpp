#include "desktop_shell.h"

#include "system_services.h"
#include "sysutils.h"

void DesktopShell::ShowVersionError(const std::string& text)
{
    // Further clicks can open further boxes inside this one; dismissing any of them ends the
    // program at once, not only once the later ones are gone too: every box's loop ends, and
    // the main loop after them. Not std::exit from inside the box: Qt 6.8 would then delete the
    // dismissed box while its own libraries go down, and corrupt the heap.
    ShowMessageBox(nullptr, text, "", BoxIcon::Error, [] { EndProgram(0); });
    // The box returns only once the program ends; nothing more of the command runs.
    throw EAbort();
}
