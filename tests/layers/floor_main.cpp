// Every object of the core and the math library linked alone, with only the
// system libraries they name. The link itself is the check: a call from the
// floor to anything above it leaves an undefined reference. Running it shows
// that the floor's static initialisers need nothing above either.
#include "ne/core/heap.h"
#include "ne/core/servicelinks.h"

int main()
{
    // No log is linked here: the line must go nowhere without crashing.
    CoreLog("Layers", "the floor runs alone");
    void *pv = PvAllocAligned(64, 16);
    const bool fOk = pv != nullptr;
    MemFree(pv);
    return fOk ? 0 : 1;
}
