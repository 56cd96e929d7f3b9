#include "ne/ui/menuopen.h"

namespace {

bool s_fMenuOpen = false;

} // namespace

bool FMenuOpen()
{
    return s_fMenuOpen;
}

void SetMenuOpen(bool fOpen)
{
    s_fMenuOpen = fOpen;
}
