#include "ne/ui/uikinds.h"

#include "ne/core/refary.h"
#include "ne/ui/ui.h"

namespace {

CUi *s_apuiByKind[kcGuik] = {};
CRefAry<CUi> s_arypuiPause{MEMK_Ary};

} // namespace

CUi *PUiOfKind(int32_t guik)
{
    return guik >= 0 && guik < kcGuik ? s_apuiByKind[guik] : nullptr;
}

void SetUiOfKind(int32_t guik, CUi *pui)
{
    if (guik >= 0 && guik < kcGuik)
        SetTrackedRef(reinterpret_cast<CBasic **>(&s_apuiByKind[guik]), pui);
}

void AddShownPauseMenu(CUi *pui)
{
    if (!pui)
        return;
    for (CUi *p : s_arypuiPause) {
        if (p == pui)
            return;
    }
    s_arypuiPause.Append(pui);
}

void RemoveShownPauseMenu(CUi *pui)
{
    for (int i = 0; i < s_arypuiPause.C(); ++i) {
        if (s_arypuiPause[i] == pui) {
            s_arypuiPause.RemoveRangeUnordered(i, 1);
            return;
        }
    }
}

int CShownPauseMenus()
{
    int c = 0;
    for (CUi *p : s_arypuiPause) {
        if (p)
            ++c;
    }
    return c;
}
