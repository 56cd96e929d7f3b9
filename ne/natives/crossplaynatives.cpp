// The natives of the cross-play service's invite inbox.

#include "ne/natives/nativebodies.h"
#include "ne/online/cpwebmgr.h"

CSpliceList *NativeListPendingInvites(const CGlobalNativeCtx *)
{
    return PCpWebMgr()->PListPendingInvites();
}

void NativeClearInvite(const CGlobalNativeCtx *, int32_t iinvite)
{
    PCpWebMgr()->DismissInvite(iinvite);
}

void NativeAcceptCrossPlatformInvite(const CGlobalNativeCtx *, int32_t iinvite)
{
    // An accepted invitation leaves the scripts' pending list at once, join or not.
    CCpWebMgr *pmgr = PCpWebMgr();
    pmgr->AcceptInvite(iinvite);
    pmgr->DismissInvite(iinvite);
}
