#include "ne/ui/textlayout.h"

void CTextLayout::BindFonts()
{
    // Font faces bind to their slots as their packs load; no face data exists yet.
}
