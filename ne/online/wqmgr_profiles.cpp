#include "ne/online/friend.h"
#include "ne/online/localusers.h"
#include "ne/online/systemdialog.h"
#include "ne/online/tbpcimport.h"
#include "ne/online/tbpctypes.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebreaders.h"
#include "ne/online/wqwebrequest.h"
#include "ne/online/wqwebworker.h"

void CWqMgr::AddProfileLookup(CWqwebRequest *preq, PfnOnlineIdFound pfn)
{
    if (preq)
        m_aprofilelookup.push_back({preq, pfn});
}

void CWqMgr::ProcessProfileLookups()
{
    for (size_t ilookup = m_aprofilelookup.size(); ilookup-- > 0;) {
        SProfileLookup &lookup = m_aprofilelookup[ilookup];
        if (!lookup.preq->FEnded())
            continue;
        int32_t code = 0;
        uint64_t accountId = 0;
        char szOnlineId[kcchOnlineId] = {};
        if (lookup.preq->m_state == WQWEBSTATEK_Failed)
            code = lookup.preq->m_error;
        else
            ReadOnlineId(lookup.preq, &code, &accountId, kcchOnlineId, szOnlineId);
        PWqwebWorker()->Release(lookup.preq);
        const PfnOnlineIdFound pfn = lookup.pfn;
        lookup = m_aprofilelookup.back();
        m_aprofilelookup.pop_back();
        if (code == 0 && pfn)
            pfn(szOnlineId, accountId);
    }
}

void CWqMgr::OpenProfileDialog(const CFriend *pfriend, bool fFull)
{
    if (!pfriend || m_platformState != PLATSTATEK_Online || (m_grfRequest & kgrfWqProfileDialog))
        return;
    SZqePlayerDialogParam param;
    zqeSystemServiceInitializePlayerDialogParam(&param);
    const CAry<int32_t> *paryUser = PLocalUserIds();
    param.idUser = paryUser->C() > 0 ? (*paryUser)[0] : -1;
    param.accountTarget = pfriend->m_accountId;
    param.mode = fFull ? kZqePlayerDialogModeFull : kZqePlayerDialogModeBrief;
    param.hwnd = GameWindowHandle();
    if (zqeSystemServiceLaunchPlayerDialog(&param) == 0)
        m_grfRequest |= kgrfWqProfileDialog;
}
