#include "ne/file/treewind.h"

CTreeWindPresetTable g_treewindpresettable;

void CTreeWindPresetTable::InitDefaults()
{
    // No vegetation is loaded yet, so no preset is read.
}
