#pragma once

class CBasic;

// Told when an object is replaced by another instance (old, new). Registered for its whole
// life in one global list, oldest first. Main thread.
class CObjectSwapListener
{
public:
    CObjectSwapListener();
    virtual ~CObjectSwapListener();
    CObjectSwapListener(const CObjectSwapListener &) = delete;
    CObjectSwapListener &operator=(const CObjectSwapListener &) = delete;

    virtual void OnObjectSwap(CBasic *pobjOld, CBasic *pobjNew) = 0;

    CObjectSwapListener *m_pNext = nullptr;
    CObjectSwapListener *m_pPrev = nullptr;
};

// Engine code that replaces an object tells every listener; a listener may leave the list
// during the call.
void NotifyObjectSwap(CBasic *pobjOld, CBasic *pobjNew);
