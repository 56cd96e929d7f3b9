#include "ne/ui/uiscreens.h"

#include "ne/core/ptrset.h"
#include "ne/ui/ui.h"

namespace {

struct SKindScreen
{
    uint64_t hashGuik;
    CBasic *pbasic; // tracked reference
};

// Fixed, so the tracked words never move.
SKindScreen g_akindscreen[kcUiScreenKindMax] = {};
int g_ckindscreen = 0;

SKindScreen *PEntry(uint64_t hashGuik)
{
    for (int i = 0; i < g_ckindscreen; ++i)
        if (g_akindscreen[i].hashGuik == hashGuik)
            return &g_akindscreen[i];
    return nullptr;
}

} // namespace

CUi *PActiveUiScreen(uint64_t hashGuik)
{
    const SKindScreen *pentry = PEntry(hashGuik);
    return pentry ? static_cast<CUi *>(pentry->pbasic) : nullptr;
}

bool SetActiveUiScreen(uint64_t hashGuik, CUi *pui)
{
    SKindScreen *pentry = PEntry(hashGuik);
    if (!pentry) {
        if (!pui)
            return true;
        if (g_ckindscreen >= kcUiScreenKindMax)
            return false;
        pentry = &g_akindscreen[g_ckindscreen++];
        pentry->hashGuik = hashGuik;
    }
    SetTrackedRef(&pentry->pbasic, pui);
    return true;
}
