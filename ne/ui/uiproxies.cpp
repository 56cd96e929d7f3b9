#include "ne/ui/uiproxies.h"

#include "ne/object/blockslots.h"

namespace {

CBasic *g_apbasicUiProxy[kcUiProxy] = {};

} // namespace

CLo *PUiProxy(int index)
{
    return PBlockSlot(g_apbasicUiProxy, kcUiProxy, index);
}

void RegisterUiProxy(int index, CLo *plo)
{
    SetBlockSlot(g_apbasicUiProxy, kcUiProxy, index, plo);
}
