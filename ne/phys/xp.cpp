#include "ne/phys/xp.h"

void CXp::SetQueryHold(bool fHold)
{
    const uint8_t fHoldNew = fHold ? 1 : 0;
    if (fHoldNew == m_fHold)
        return;
    m_fHold = fHoldNew;
    // Held bundles start here once bundles can be queued.
}

void CXp::RefitTree()
{
    ProcessQueuedBundles();
    // No shape set is registered in the tree yet, so nothing has changed.
}

void CXp::ProcessQueuedBundles()
{
    // No bundle can be queued yet, so none waits for delivery.
}
