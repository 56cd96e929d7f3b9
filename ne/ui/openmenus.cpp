#include "ne/ui/openmenus.h"

#include "ne/core/refary.h"
#include "ne/script/basic.h"

namespace {

CRefAry<CBasic> s_arefOpenMenu;

// Takes slot i out; the later slots move down with their registrations.
void RemoveOpenMenuAt(int i)
{
    CBasic **ppmenu = s_arefOpenMenu.m_pv;
    if (ppmenu[i])
        ppmenu[i]->referrers.Remove(&ppmenu[i]);
    for (int j = i + 1; j < s_arefOpenMenu.C(); ++j) {
        ppmenu[j - 1] = ppmenu[j];
        if (ppmenu[j - 1])
            ppmenu[j - 1]->referrers.Replace(&ppmenu[j], &ppmenu[j - 1]);
    }
    --s_arefOpenMenu.m_c;
}

} // namespace

void AddOpenMenu(CBasic *pmenu)
{
    if (!pmenu)
        return;
    // Slots of menus that died are dropped here, so the list stays as long as the open menus.
    for (int i = s_arefOpenMenu.C() - 1; i >= 0; --i) {
        if (s_arefOpenMenu[i] == pmenu)
            return;
        if (!s_arefOpenMenu[i])
            RemoveOpenMenuAt(i);
    }
    s_arefOpenMenu.Append(pmenu);
}

void RemoveOpenMenu(CBasic *pmenu)
{
    if (!pmenu)
        return;
    for (int i = 0; i < s_arefOpenMenu.C(); ++i) {
        if (s_arefOpenMenu[i] == pmenu) {
            RemoveOpenMenuAt(i);
            return;
        }
    }
}

int COpenMenus()
{
    int c = 0;
    for (const CBasic *pmenu : s_arefOpenMenu)
        c += pmenu ? 1 : 0;
    return c;
}

int GetOpenMenus(CBasic **apmenu, int cMax)
{
    int c = 0;
    for (CBasic *pmenu : s_arefOpenMenu)
        if (pmenu && c < cMax)
            apmenu[c++] = pmenu;
    return c;
}
