#include "tests/ne/online/slottable.h"
#include "ne/coop/clientnamecomp.h"
#include "ne/coop/netsession.h"
#include "ne/core/hashname.h"
#include "ne/damage/symbolvalue.h"
#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/online/friend.h"
#include "ne/online/wqmgr.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicetype.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

SSessionMember Member(int slot)
{
    SSessionMember member = SSessionMember::None();
    member.id.platk = kplatkSteam;
    member.id.abAccountId[0] = uint8_t(10 + slot);
    member.accountId = 1000 + slot;
    return member;
}

// Co-op slots with players and published names; the manager keeps friend records of them.
class PeerRecords : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int8_t slot = 0; slot < kcSessionSlot; ++slot)
            m_wqmgr.RemoveSlot(slot);
        g_netsession.m_amemberrec.clear();
        m_apnode.clear();
    }
    CClientNameSnapshotComp *AddPlayer(int8_t slot, const char *pszName)
    {
        m_slots.Set(slot, Member(slot));
        m_apnode.push_back(std::make_unique<CClientNameSnapshotComp>(slot));
        m_apnode.back()->m_strDisplayName = CStr(pszName);
        return m_apnode.back().get();
    }
    CWqMgr m_wqmgr;
    CTestSlotTable m_slots;
    std::vector<std::unique_ptr<CClientNameSnapshotComp>> m_apnode;
};

TEST_F(PeerRecords, RecordCarriesTheSlotPlayerAndReplacesTheFormerOne)
{
    AddPlayer(2, "Ansel");
    m_wqmgr.AddPeerRecord(2);
    CFriend *pfriendOld = m_wqmgr.m_apfriendPeer[2];
    ASSERT_NE(pfriendOld, nullptr);
    EXPECT_STREQ(pfriendOld->m_strOnlineId.Psz(), "Ansel");
    EXPECT_EQ(pfriendOld->m_accountId, 1002u);
    EXPECT_TRUE(FEqualPlatformId(pfriendOld->m_id, Member(2).id));
    EXPECT_TRUE(pfriendOld->m_fOnline);
    EXPECT_TRUE(pfriendOld->m_fInContext);
    EXPECT_FALSE(pfriendOld->m_fReported);
    EXPECT_EQ(pfriendOld->m_inviteTime, TICK_NEVER);

    // A list still holds the old record: the manager's reference goes, the record stays.
    CBasic *pbasicHeld = nullptr;
    TakeObjectRef(&pbasicHeld, pfriendOld);
    m_wqmgr.AddPeerRecord(2);
    EXPECT_NE(m_wqmgr.m_apfriendPeer[2], pfriendOld);
    EXPECT_EQ(pfriendOld->refcount, 1);
    DropObjectRef(&pbasicHeld);
}

TEST_F(PeerRecords, NameFollowsThePlayerAndLeavingReleasesTheRecord)
{
    CClientNameSnapshotComp *pnode = AddPlayer(1, "before");
    m_wqmgr.RefreshPeerName(1); // no record yet: nothing to refresh
    EXPECT_EQ(m_wqmgr.m_apfriendPeer[1], nullptr);
    m_wqmgr.AddPeerRecord(1);
    pnode->m_strDisplayName = CStr("after");
    m_wqmgr.RefreshPeerName(1);
    EXPECT_STREQ(m_wqmgr.m_apfriendPeer[1]->m_strOnlineId.Psz(), "after");

    CBasic *pbasicHeld = nullptr;
    TakeObjectRef(&pbasicHeld, m_wqmgr.m_apfriendPeer[1]);
    m_wqmgr.RemoveSlot(1);
    EXPECT_EQ(m_wqmgr.m_apfriendPeer[1], nullptr);
    EXPECT_EQ(pbasicHeld->refcount, 1);
    DropObjectRef(&pbasicHeld);

    // Slots out of range are ignored.
    m_wqmgr.AddPeerRecord(-1);
    m_wqmgr.AddPeerRecord(kcSessionSlot);
    m_wqmgr.RefreshPeerName(kcSessionSlot);
}

TEST_F(PeerRecords, ConnectedClientsAreListedInSlotOrderWithReferences)
{
    CSpliceList *plistEmpty = m_wqmgr.PConnectedClientsList();
    ASSERT_NE(plistEmpty, nullptr);
    EXPECT_EQ(plistEmpty->count, 0);
    plistEmpty->Release();

    AddPlayer(5, "five");
    AddPlayer(0, "zero");
    AddPlayer(3, "three");
    for (int8_t slot : {5, 0, 3})
        m_wqmgr.AddPeerRecord(slot);
    CSpliceList *plist = m_wqmgr.PConnectedClientsList();
    ASSERT_NE(plist, nullptr);
    EXPECT_EQ(plist->kind, kVarkObject);
    ASSERT_EQ(plist->count, 3);
    CFriend **apfriend = static_cast<CFriend **>(plist->data);
    EXPECT_EQ(apfriend[0], m_wqmgr.m_apfriendPeer[0]);
    EXPECT_EQ(apfriend[1], m_wqmgr.m_apfriendPeer[3]);
    EXPECT_EQ(apfriend[2], m_wqmgr.m_apfriendPeer[5]);
    // The list keeps its records alive after the slots let go.
    EXPECT_EQ(apfriend[1]->refcount, 2);
    m_wqmgr.RemoveSlot(3);
    EXPECT_STREQ(apfriend[1]->m_strOnlineId.Psz(), "three");
    plist->Release();
}

TEST(Friend, InSessionByAccountId)
{
    CFriend *pfriend = new CFriend;
    CBasic *pbasic = nullptr;
    TakeObjectRef(&pbasic, pfriend);
    pfriend->m_accountId = 77;
    EXPECT_FALSE(pfriend->FIsInSession());
    g_netsession.m_amemberrec = {{5, -1}, {77, 2}};
    EXPECT_TRUE(pfriend->FIsInSession());
    g_netsession.m_amemberrec.clear();
    EXPECT_EQ(pfriend->ClassId(), kcidFriend);
    DropObjectRef(&pbasic);
}

} // namespace

namespace {

// Scripts read a friend record's name, presence and cool-down through its properties.
TEST(FriendProperties, ScriptsReadTheRecord)
{
    auto *pfriend = new CFriend;
    CBasic *pbasic = nullptr;
    TakeObjectRef(&pbasic, pfriend);
    pfriend->m_strOnlineId = CStr("Wren");
    pfriend->m_fOnline = true;
    pfriend->m_fInContext = false;
    pfriend->m_inviteTime = 20 * TICKS_PER_SECOND;
    auto read = [pfriend](const char *pszName, CVariant *pvar) {
        const SBuiltinSymbol *psym = PBuiltinSymbolFind(kcidFriend, uint64_t(HashName(pszName)), 0x0C);
        ASSERT_NE(psym, nullptr) << pszName;
        GetSymbolValue(pfriend, psym, pvar);
    };
    CVariant var;
    read("name", &var);
    ASSERT_NE(var.PszString(), nullptr);
    EXPECT_STREQ(var.PszString(), "Wren");
    struct
    {
        const char *pszName;
        int32_t n;
    } aprop[] = {{"IS_ONLINE", 1}, {"IS_PLAYING_CURRENT_TITLE", 0}, {"NEXT_INVITE_TIME_REAL", 20}}; // a time reads as seconds
    for (const auto &c : aprop) {
        CVariant varProp;
        read(c.pszName, &varProp);
        EXPECT_EQ(varProp.GetInt(), c.n) << c.pszName;
    }
    DropObjectRef(&pbasic);
}

} // namespace
