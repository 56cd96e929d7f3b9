#pragma once

// The UI's menu-open flag: set while a menu that owns the player's input (the options screen) is
// open, for the code that must not act behind it. Main thread.
bool FMenuOpen();
void SetMenuOpen(bool fOpen);
