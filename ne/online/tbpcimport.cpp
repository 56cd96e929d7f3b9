#include "ne/online/tbpcimport.h"

bool FTbPcLoaded()
{
    // No loader binds the SDK on this host; every feature that needs it takes its
    // documented path for an absent SDK.
    return false;
}
