#include "ne/coop/clientnamecomp.h"

#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/coop/voicechat.h"
#include "ne/core/bitstream.h"
#include "ne/object/dict.h"
#include "ne/online/activitymatchmgr.h"
#include "ne/online/tnwnet.h"
#include "ne/online/wqmgr.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalhub.h"
#include "ne/sound/worldsound.h"
#include "ne/ui/textmessage.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kcbSessionIdWire = kcchPlatformSessionId + 1;
constexpr uint32_t kidEventMemberNamed = 1495904471; // a member's name arrived
constexpr uint32_t kidEventMemberLeft = 0xaf652eac;
constexpr int32_t kMsgnotifkMember = 22;
constexpr uint64_t ktextMemberNamed = 0x75b04f674419ebbd;
constexpr uint64_t ktextMemberLeft = 0xf821aba2ee5b1117;
constexpr uint64_t kkeyMemberName = 114333717; // the name's argument in both texts

// A short HUD line about a member, its name filled in.
void ShowMemberMessage(uint64_t tbid, const CStr &strName)
{
    CDict *pdictArgs = nullptr;
    TakeObjectRef(reinterpret_cast<CBasic **>(&pdictArgs), PDictNew(MEMK_Network));
    if (!pdictArgs)
        return;
    CVariant varName;
    varName.AssignString(strName);
    pdictArgs->SetValue(kkeyMemberName, varName);
    ShowTransientTextMessage(kMsgnotifkMember, tbid, pdictArgs, -1);
    DropObjectRef(reinterpret_cast<CBasic **>(&pdictArgs));
}

void FireDisplayNameChanged(int8_t slot)
{
    CSignalArgs args;
    args.args[args.count++].AssignInt(slot);
    FireSignal(&g_signalhub, kSignalClientDisplayNameChanged, &args);
    args.Release();
}

} // namespace

CClientNameSnapshotComp::CClientNameSnapshotComp(int8_t slot, CSnapObject *psnapobj)
    : CSnapshotComp(psnapobj, kcomptypeClientName, 9, 0), m_slot(slot)
{
    CNetSession *psession = PNetSession();
    m_pPrev = psession->m_pmemberLast;
    if (m_pPrev)
        m_pPrev->m_pNext = this;
    else
        psession->m_pmemberFirst = this;
    psession->m_pmemberLast = this;
    // The record means nothing once its member has gone: it leaves the session with its owner.
    if (psnapobj)
        psnapobj->m_grf |= kfSnapObjDiesWithOwner;
}

CClientNameSnapshotComp::~CClientNameSnapshotComp()
{
    CNetSession *psession = PNetSession();
    // A remote member's record goes with its member: the others hear that it left.
    if (m_slot != psession->LocalSlot()) {
        ShowMemberMessage(ktextMemberLeft, m_strDisplayName);
        PostGlobalSoundEvent(kidEventMemberLeft);
    }
    (m_pPrev ? m_pPrev->m_pNext : psession->m_pmemberFirst) = m_pNext;
    (m_pNext ? m_pNext->m_pPrev : psession->m_pmemberLast) = m_pPrev;
}

void CClientNameSnapshotComp::SetPlatformSession(const char (&szSessionId)[kcchPlatformSessionId + 1],
                                                 bool fInSession)
{
    bool fChanged = false;
    if (std::memcmp(m_szSessionId, szSessionId, sizeof(m_szSessionId)) != 0) {
        std::memcpy(m_szSessionId, szSessionId, sizeof(m_szSessionId));
        m_szSessionId[kcchPlatformSessionId] = '\0';
        fChanged = true;
    }
    if (m_fInSession != fInSession) {
        m_fInSession = fInSession;
        if (fInSession) {
            int32_t joinOrderMax = 0;
            for (const CClientNameSnapshotComp *p = PNetSession()->m_pmemberFirst; p; p = p->m_pNext) {
                if (p->m_joinOrder > joinOrderMax)
                    joinOrderMax = p->m_joinOrder;
            }
            m_joinOrder = joinOrderMax + 1;
        }
        fChanged = true;
    }
    if (fChanged) {
        MarkDirty(kgrfClientSession);
        PWqMgr()->UpdateSession(m_slot);
    }
}

void CClientNameSnapshotComp::SetDisplayName(const CStr &strName)
{
    if (strcasecmp(m_strDisplayName.Psz(), strName.Psz()) == 0)
        return;
    m_strDisplayName = strName;
    FireDisplayNameChanged(m_slot);
    if (!strName.FEmpty())
        MarkDirty(kgrfClientName);
}

void CClientNameSnapshotComp::ResetPlatformFields()
{
    static const char s_szEmpty[kcchPlatformSessionId + 1] = {};
    m_slotHandover = kslotHandoverNone;
    SetPlatformSession(s_szEmpty, false);
}

CClientNameSnapshotComp *PSessionMemberBySlot(int slot)
{
    const int8_t slotWanted = int8_t(uint8_t(slot));
    for (CClientNameSnapshotComp *p = PNetSession()->m_pmemberFirst; p; p = p->m_pNext) {
        if (p->m_slot == slotWanted)
            return p;
    }
    return nullptr;
}

void CClientNameSnapshotComp::AddInvitedAccount(uint64_t accountId)
{
    m_aaccountInvited[m_iInvitedNext] = accountId;
    m_iInvitedNext = (m_iInvitedNext + 1) % kcInvitedAccount;
    ++m_cInvited;
    MarkDirty(kgrfClientIdList);
}

void CClientNameSnapshotComp::SetAnnouncedMatch(const CStr &strMatchId, int32_t kind)
{
    if (m_inviteKind == kind && strcasecmp(m_strInviteSessionId.Psz(), strMatchId.Psz()) == 0)
        return;
    m_strInviteSessionId = strMatchId;
    m_inviteKind = kind;
    MarkDirty(kgrfClientInvite);
}

void CClientNameSnapshotComp::Write(CBitWriter &writer, const SDirtyBlock &block)
{
    const uint32_t grf = block.GetBits();
    if (grf & kgrfClientName) {
        m_strDisplayName = PTnwNet()->m_strUserName;
        const int cch = std::min(m_strDisplayName.Cch(), kcchDisplayNameWire);
        writer.WriteRangedIntIncl(cch, 0, kcchDisplayNameWire);
        writer.WriteBytes(cch, m_strDisplayName.Psz());
    }
    if (grf & kgrfClientSession) {
        const CWqMgr *pwqmgr = PWqMgr();
        std::memcpy(m_szSessionId, pwqmgr->m_szSessionId, sizeof(m_szSessionId));
        m_szSessionId[kcchPlatformSessionId] = '\0';
        writer.WriteBytes(kcbSessionIdWire, m_szSessionId);
        writer.WriteBits(pwqmgr->m_fOwnsSession ? 1 : 0, 1);
        writer.WriteBits(uint32_t(m_joinOrder), 32);
        writer.WriteBits(uint32_t(m_sessionKind + 1), 4);
    }
    if (grf & kgrfClientCombineParties)
        writer.WriteBits(m_fWantsCombineParties ? 1 : 0, 1);
    if (grf & kgrfClientVoiceDisabled)
        writer.WriteBits(m_fVoiceDisabled ? 1 : 0, 1);
    if (grf & kgrfClientRegion) {
        writer.WriteBits(m_region, 8);
        writer.WriteBits(uint32_t(m_grfLanguage), 32);
    }
    if (grf & kgrfClientPartyState)
        writer.WriteBits(uint32_t(m_partyState + 1), 2);
    if (grf & kgrfClientIdList) {
        const int cid = std::min(m_cInvited, kcInvitedAccount);
        writer.WriteRangedIntIncl(cid, 0, kcInvitedAccount);
        for (int i = 0; i < cid; ++i)
            writer.WriteBits64(m_aaccountInvited[i], 64);
    }
    if (grf & kgrfClientArena) {
        writer.WriteBits(uint32_t(m_arenaHovered + 1), 2);
        writer.WriteBits(m_fArenaConfirmed ? 1 : 0, 1);
        writer.WriteBits(uint32_t(m_arenaHero), 1);
    }
    if (grf & kgrfClientInvite) {
        const bool fInvite = !m_strInviteSessionId.FEmpty();
        writer.WriteBits(fInvite ? 1 : 0, 1);
        if (fInvite) {
            writer.WriteBoundedString(m_strInviteSessionId.Psz(), kcbSessionIdWire);
            writer.WriteBits(uint32_t(m_inviteKind + 1), 2);
        }
    }
}

void CClientNameSnapshotComp::Read(CBitReader &reader, const SDirtyBlock &block)
{
    const uint32_t grf = block.GetBits();
    if (grf & kgrfClientName) {
        char szName[kcchDisplayNameWire + 1] = {};
        const int cch = reader.ReadRangedIntIncl(0, kcchDisplayNameWire);
        reader.ReadBytes(std::clamp(cch, 0, kcchDisplayNameWire), szName);
        if (!reader.FBad()) {
            m_strDisplayName = CStr(szName);
            CWqMgr *pwqmgr = PWqMgr();
            // Account 0 is nobody's: a name cached under it would answer for any unknown player.
            const uint64_t accountId = PNetSession()->SlotMemberRecord(m_slot).accountId;
            if (accountId != 0)
                pwqmgr->CacheOnlineId(accountId, m_strDisplayName);
            FireDisplayNameChanged(m_slot);
            ShowMemberMessage(ktextMemberNamed, m_strDisplayName);
            PostGlobalSoundEvent(kidEventMemberNamed);
            pwqmgr->RefreshPeerName(m_slot);
        }
    }
    if (grf & kgrfClientSession) {
        char szSessionId[kcbSessionIdWire];
        reader.ReadBytes(kcbSessionIdWire, szSessionId);
        szSessionId[kcchPlatformSessionId] = '\0';
        const bool fInSession = reader.ReadBits(1) != 0;
        const int32_t joinOrder = int32_t(reader.ReadBits(32));
        const int8_t sessionKind = int8_t(int(reader.ReadBits(4)) - 1);
        if (!reader.FBad()) {
            std::memcpy(m_szSessionId, szSessionId, sizeof(m_szSessionId));
            m_fInSession = fInSession;
            m_joinOrder = joinOrder;
            m_sessionKind = sessionKind;
            PWqMgr()->UpdateSession(m_slot);
        }
    }
    if (grf & kgrfClientCombineParties)
        m_fWantsCombineParties = reader.ReadBits(1) != 0;
    if (grf & kgrfClientVoiceDisabled) {
        m_fVoiceDisabled = reader.ReadBits(1) != 0;
        if (!reader.FBad()) {
            // The member starts afresh in voice chat with its new choice.
            CVoiceChat *pvoicechat = PVoiceChat();
            pvoicechat->OnMemberLeft(m_slot);
            pvoicechat->OnMemberVoiceFlag(m_slot, m_fVoiceDisabled);
        }
    }
    if (grf & kgrfClientRegion) {
        m_region = uint8_t(reader.ReadBits(8));
        m_grfLanguage = int32_t(reader.ReadBits(32));
    }
    if (grf & kgrfClientPartyState)
        m_partyState = int8_t(int(reader.ReadBits(2)) - 1);
    if (grf & kgrfClientIdList) {
        const int cid = std::clamp(reader.ReadRangedIntIncl(0, kcInvitedAccount), 0, kcInvitedAccount);
        for (int i = 0; i < cid; ++i)
            m_aaccountInvited[i] = reader.ReadBits64(64);
        m_cInvited = cid;
        m_iInvitedNext = cid % kcInvitedAccount;
    }
    if (grf & kgrfClientArena) {
        m_arenaHovered = int32_t(reader.ReadBits(2)) - 1;
        m_fArenaConfirmed = reader.ReadBits(1) != 0;
        m_arenaHero = int32_t(reader.ReadBits(1));
    }
    if (grf & kgrfClientInvite) {
        if (reader.ReadBits(1)) {
            char szInvite[kcbSessionIdWire] = {};
            reader.ReadBoundedString(szInvite, kcbSessionIdWire);
            m_strInviteSessionId = CStr(szInvite);
            m_inviteKind = int32_t(reader.ReadBits(2)) - 1;
        } else {
            m_strInviteSessionId = CStr();
            m_inviteKind = 0;
        }
        if (!reader.FBad())
            g_activitymatchmgr.SetLastMatch(m_strInviteSessionId, m_inviteKind);
    }
}
