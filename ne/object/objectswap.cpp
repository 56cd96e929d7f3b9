#include "ne/object/objectswap.h"

#include "ne/core/walklist.h"

namespace {

TWalkList<CObjectSwapListener, &CObjectSwapListener::m_pNext, &CObjectSwapListener::m_pPrev> s_listListener;

} // namespace

CObjectSwapListener::CObjectSwapListener()
{
    s_listListener.Append(this);
}

CObjectSwapListener::~CObjectSwapListener()
{
    s_listListener.Unlink(this);
}

void NotifyObjectSwap(CBasic *pobjOld, CBasic *pobjNew)
{
    s_listListener.Walk([=](CObjectSwapListener *plistener) { plistener->OnObjectSwap(pobjOld, pobjNew); });
}
