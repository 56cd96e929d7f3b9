#include "ne/ui/uikinds.h"

#include "ne/core/refary.h"
#include "ne/ui/ui.h"

namespace {

CUi *s_apuiByKind[kcGuik] = {};
CRefAry<CUi> s_arypuiPause{MEMK_Ary};
CRefAry<CUi> s_arypuiOptions{MEMK_Ary};

void AddOnce(CRefAry<CUi> &arypui, CUi *pui)
{
    if (!pui)
        return;
    for (CUi *p : arypui) {
        if (p == pui)
            return;
    }
    arypui.Append(pui);
}

void RemoveFrom(CRefAry<CUi> &arypui, CUi *pui)
{
    for (int i = 0; i < arypui.C(); ++i) {
        if (arypui[i] == pui) {
            arypui.RemoveRangeUnordered(i, 1);
            return;
        }
    }
}

int CLive(const CRefAry<CUi> &arypui)
{
    int c = 0;
    for (CUi *p : arypui) {
        if (p)
            ++c;
    }
    return c;
}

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
    AddOnce(s_arypuiPause, pui);
}

void RemoveShownPauseMenu(CUi *pui)
{
    RemoveFrom(s_arypuiPause, pui);
}

int CShownPauseMenus()
{
    return CLive(s_arypuiPause);
}

void AddShownOptionsMenu(CUi *pui)
{
    AddOnce(s_arypuiOptions, pui);
}

void RemoveShownOptionsMenu(CUi *pui)
{
    RemoveFrom(s_arypuiOptions, pui);
}

int CShownOptionsMenus()
{
    return CLive(s_arypuiOptions);
}
