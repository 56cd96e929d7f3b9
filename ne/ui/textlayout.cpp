#include "ne/ui/textlayout.h"

void CTextLayout::BindFonts()
{
    // Font faces take their slots through their own load hooks as their packs load.
}
