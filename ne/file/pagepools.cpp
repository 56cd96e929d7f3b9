#include "ne/file/pagepools.h"

CPackPagePools g_packpagepools;

void CPackPagePools::InitBudget()
{
    // No pack section is loaded yet, so no page budget is needed.
}
