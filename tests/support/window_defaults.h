// The one window of a window test as the program starts it, whichever audio library it plays
// through, and the user's click.
#pragma once

#include "Unit1.h"

// Fields with their defaults, the status line empty, every button enabled, the window active
// with the focus on "Ton ein".
void restoreWindowDefaults();

// A mouse click with the left button, as the user gives it.
void click(TButton* button);
