// The natives of the console maker's network.

#include "ne/natives/nativebodies.h"
#include "ne/online/invitedeny.h"
#include "ne/online/tnwnet.h"

void NativeOpenFriendDialog(const CGlobalNativeCtx *)
{
    // The dialog needs a usable account on the maker's network; its answer is not wanted.
    if (PTnwNet()->m_accessState == TNWACCESSK_Accessible)
        ShowFriendsList();
}
