// The cross-play manager's invite inbox: polls the service for invitations, looks up the
// senders' names, deletes the invitations there, checks that each session can be joined from
// this platform and hands the survivors to scripts.

#include "ne/online/cpinvite.h"
#include "ne/online/cpwebmgr.h"
#include "ne/online/cpwebrequest.h"
#include "ne/online/netconfig.h"
#include "ne/online/neterrorqueue.h"
#include "ne/online/platformidentity.h"
#include "ne/online/wqmgr.h"
#include "ne/online/wqwebreaders.h"
#include "ne/online/wqwebrequest.h"
#include "ne/online/wqwebworker.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicetype.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

namespace {

constexpr int32_t kSignalCrossPlatformInviteReceived = 256;
constexpr int32_t kSignalCrossPlatformInvitesChanged = 257;
// The script struct of one invitation: {sender's name, index in the inbox}.
constexpr uint64_t khashInviteViewLayout = 0xFF6A287BDC4EA9A9ull;
// Online configuration switch: invitations into sessions of the other platform family.
constexpr uint64_t kkeyCrossFamilyInvites = 0xAB5E6EA1C1279EE3ull;

static_assert(kcchCpSessionId == kcchSessionId);

bool FFinished(const CCpWebRequest *preq)
{
    return preq && !preq->FIsBusy();
}

// The maker's consoles, the PC stores, anything else.
int PlatformFamily(int kind)
{
    if (kind == kplatkConsole0 || kind == kplatkConsole1)
        return 1;
    if (kind == kplatkSteam || kind == kplatkStorefront2)
        return 2;
    return 3;
}

using InviteView = std::pair<CStr, int32_t>;

// A script list of invitation structs; null when the script heaps are exhausted.
CSpliceList *PInviteViewList(const std::vector<InviteView> &vview)
{
    const SSpliceStructDesc *pdesc = PSpliceStructDescFromHash(khashInviteViewLayout);
    std::vector<CSpliceStruct *> vpstruct;
    for (const InviteView &view : vview) {
        const void *apvField[] = {&view.first, &view.second};
        CSpliceStruct *pstruct = CSpliceStruct::PNew(pdesc, apvField);
        if (!pstruct)
            break;
        pstruct->Retain();
        vpstruct.push_back(pstruct);
    }
    CSpliceList *plist =
        vpstruct.size() == vview.size()
            ? PSpliceListNew(int(vpstruct.size()), vpstruct.data(), kVarkStruct, CSpliceList::kModeOwned)
            : nullptr;
    // The list holds its own references.
    for (CSpliceStruct *pstruct : vpstruct)
        pstruct->Release();
    return plist;
}

} // namespace

void CCpWebMgr::OnInviteEvent()
{
    StartInvitePoll();
}

void CCpWebMgr::UpdateInvites()
{
    switch (m_inboxState) {
    case kinboxFetching:
        if (FFinished(m_preqInvitesGet))
            InboxFetched();
        break;
    case kinboxLookingUp:
        InboxLookedUp();
        break;
    case kinboxDeleting:
        if (FFinished(m_preqInvitesDelete)) {
            DeleteCpWebRequest(&m_preqInvitesDelete);
            m_inboxState = PNextSessionCheck() ? kinboxChecking : kinboxIdle;
        }
        break;
    case kinboxChecking:
        if (FFinished(m_preqSessionGet))
            InboxSessionChecked();
        break;
    case kinboxIdle:
        if (!m_vinviteNew.empty())
            DeliverInvites();
        break;
    default:
        break;
    }
}

void CCpWebMgr::InboxFetched()
{
    std::vector<SCpInvite> vinvite = m_vinviteNew;
    int16_t stateNext = kinboxIdle;
    if (!m_preqInvitesGet->FFailed()) {
        int32_t err = 0;
        if (!m_preqInvitesGet->FParseInvites(&err, &vinvite)) {
            PNetErrorQueue()->Report(uint32_t(err));
            DeleteCpWebRequest(&m_preqInvitesGet);
            m_inboxState = kinboxIdle;
            return;
        }
        if (!vinvite.empty()) {
            for (const SCpInvite &invite : vinvite) {
                if (int(m_vlookupId.size()) < kcOnlineIdListMax &&
                    std::find(m_vlookupId.begin(), m_vlookupId.end(), invite.from) == m_vlookupId.end())
                    m_vlookupId.push_back(invite.from);
            }
            CWqwebWorker *pworker = PWqwebWorker();
            m_preqProfiles = pworker->PRequestProfiles(m_vlookupId.data(), int(m_vlookupId.size()));
            if (m_preqProfiles)
                pworker->Enqueue(m_preqProfiles);
            stateNext = kinboxLookingUp;
        }
    }
    m_vinviteNew = std::move(vinvite);
    DeleteCpWebRequest(&m_preqInvitesGet);
    m_inboxState = stateNext;
}

void CCpWebMgr::InboxLookedUp()
{
    CWqwebRequest *preq = m_preqProfiles;
    if (preq && (preq->m_state == WQWEBSTATEK_Queued || preq->m_state == WQWEBSTATEK_Running))
        return;
    int32_t err = 0;
    std::vector<CStr> vstrName;
    bool fOk = false;
    if (!preq) {
        err = kerrWqwebNoPage; // no request record could be had
    } else if (preq->m_state == WQWEBSTATEK_Failed) {
        err = preq->m_error;
    } else {
        fOk = FReadOnlineIds(preq, &err, &vstrName, true);
    }
    if (preq)
        PWqwebWorker()->Release(m_preqProfiles);
    m_preqProfiles = nullptr;
    if (!fOk) {
        PNetErrorQueue()->Report(uint32_t(err));
        // Nothing was deleted on the service: the next poll fetches these again. Delivering
        // them now would hand scripts invitations whose sessions were never checked.
        m_vinviteNew.clear();
        m_inboxState = kinboxIdle;
        return;
    }
    for (SCpInvite &invite : m_vinviteNew) {
        const size_t iId =
            size_t(std::find(m_vlookupId.begin(), m_vlookupId.end(), invite.from) - m_vlookupId.begin());
        if (iId < vstrName.size() && !vstrName[iId].FEmpty())
            invite.strOnlineId = vstrName[iId];
    }
    std::erase_if(m_vinviteNew, [](const SCpInvite &invite) { return invite.strOnlineId.FEmpty(); });
    m_preqInvitesDelete = PDeleteInvites();
    Enqueue(m_preqInvitesDelete);
    m_inboxState = kinboxDeleting;
}

CCpWebRequest *CCpWebMgr::PNextSessionCheck()
{
    for (size_t i = 0; i < m_vinviteNew.size(); ++i) {
        if (m_vinviteNew[i].ownerKind != -1)
            continue;
        m_preqSessionGet = PGetSession(m_vinviteNew[i].szSessionId);
        Enqueue(m_preqSessionGet);
        m_iCheck = int32_t(i);
        return m_preqSessionGet;
    }
    return nullptr;
}

void CCpWebMgr::InboxSessionChecked()
{
    bool fKeep = false;
    const size_t iCheck = size_t(m_iCheck);
    if (!m_preqSessionGet->FFailed() && iCheck < m_vinviteNew.size()) {
        // The owner's record: platform kind, identity payload (account id first), user id.
        SSessionMember owner = SSessionMember::None();
        uint64_t userIdOwner = 0;
        uint8_t abData[42];
        std::memcpy(abData, &owner.id, sizeof(owner.id));
        std::memset(abData + sizeof(owner.id), 0, sizeof(abData) - sizeof(owner.id));
        char szSessionId[kcchCpSessionId + 1];
        int32_t err = 0;
        m_preqSessionGet->FParseSessionData(&err, szSessionId, abData);
        std::memcpy(&owner.id, abData, sizeof(owner.id));
        std::memcpy(&userIdOwner, abData + sizeof(owner.id), sizeof(userIdOwner));
        const int16_t kind = int16_t(owner.id.platk);
        if (kind != -1 && owner.id.IdValue() != 0 && userIdOwner != 0) {
            m_vinviteNew[iCheck].ownerKind = kind;
            fKeep = PlatformFamily(int16_t(g_localPlatformIdentity.platk)) == PlatformFamily(kind) ||
                    PNetConfigManager()->FIsEnabled(CFGDK_Latest, kkeyCrossFamilyInvites, 0);
        }
    }
    DeleteCpWebRequest(&m_preqSessionGet);
    m_iCheck = -1;
    if (!fKeep && iCheck < m_vinviteNew.size())
        m_vinviteNew.erase(m_vinviteNew.begin() + std::ptrdiff_t(iCheck));
    if (!PNextSessionCheck())
        m_inboxState = kinboxIdle;
}

void CCpWebMgr::DeliverInvites()
{
    m_vinviteReceived.reserve(m_vinviteReceived.size() + m_vinviteNew.size());
    // Dismissed entries go; the last entry takes the place of each.
    for (size_t i = m_vinviteReceived.size(); i-- > 0;) {
        if (m_vinviteReceived[i].fPending)
            continue;
        if (i + 1 != m_vinviteReceived.size())
            m_vinviteReceived[i] = std::move(m_vinviteReceived.back());
        m_vinviteReceived.pop_back();
    }
    // A sender who has an entry already gets it replaced.
    std::vector<InviteView> vview;
    for (const SCpInvite &invite : m_vinviteNew) {
        size_t i = 0;
        while (i < m_vinviteReceived.size() &&
               strcasecmp(m_vinviteReceived[i].strOnlineId.Psz(), invite.strOnlineId.Psz()) != 0)
            ++i;
        if (i < m_vinviteReceived.size())
            m_vinviteReceived[i] = invite;
        else
            m_vinviteReceived.push_back(invite);
        vview.emplace_back(invite.strOnlineId, int32_t(i));
    }
    CSignalArgs args;
    if (CSpliceList *plist = PInviteViewList(vview))
        args.args[args.count++].AssignList(plist, kSpliceTypeStruct);
    FireSignal(&g_signalhub, kSignalCrossPlatformInviteReceived, &args);
    args.Release();
    m_vinviteNew.clear();
}

void CCpWebMgr::DismissInvite(int iInvite)
{
    if (iInvite < 0 || size_t(iInvite) >= m_vinviteReceived.size())
        return;
    m_vinviteReceived[size_t(iInvite)].fPending = 0;
    FireSignalNoArgs(&g_signalhub, kSignalCrossPlatformInvitesChanged);
}

void CCpWebMgr::AcceptInvite(int iInvite)
{
    if (iInvite < 0 || size_t(iInvite) >= m_vinviteReceived.size() ||
        !m_vinviteReceived[size_t(iInvite)].fPending)
        return;
    PWqMgr()->JoinInviteSession(m_vinviteReceived[size_t(iInvite)].szSessionId);
}

CSpliceList *CCpWebMgr::PListPendingInvites() const
{
    std::vector<InviteView> vview;
    for (size_t i = 0; i < m_vinviteReceived.size(); ++i) {
        if (m_vinviteReceived[i].fPending)
            vview.emplace_back(m_vinviteReceived[i].strOnlineId, int32_t(i));
    }
    return PInviteViewList(vview);
}
