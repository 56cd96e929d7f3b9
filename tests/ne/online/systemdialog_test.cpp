#include "ne/input/usermgr.h"
#include "ne/online/systemdialog.h"
#include "ne/online/telemetry.h"
#include "ne/online/tnwnet.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Telemetry switched on and emptied for the test, restored after.
class SystemDialogQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fEnabledSaved = g_telemetry.m_fEnabled;
        g_telemetry.m_fEnabled = true;
        g_telemetry.m_cEvent = 0;
    }
    void TearDown() override
    {
        g_telemetry.m_fEnabled = m_fEnabledSaved;
        g_telemetry.m_cEvent = 0;
        *PTnwNet() = CTnwNet();
    }
    bool m_fEnabledSaved = false;
    CSystemDialogQueue m_queue;
};

TEST_F(SystemDialogQueue, MessageIsRecordedOnceAndFinishesWithoutChoiceInTheNextUpdate)
{
    CSystemDialog *pdialog = m_queue.PDialogPush(CStr("Host left"), CStr("OK"), CStr());
    ASSERT_EQ(g_telemetry.m_cEvent, 1);
    EXPECT_STREQ(g_telemetry.m_aevent[0].strName.Psz(), "SystemDialog");
    // Signed out, the event carries the empty address.
    EXPECT_STREQ(g_telemetry.m_aevent[0].strText.Psz(),
                 R"({"src":"65535:unknown","msg":"Host left","cs1":"OK","cs2":""})");
    EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Created);
    EXPECT_EQ(m_queue.m_cDialog, 1);

    g_usermgr.m_idleState = kIdleLongIdle;
    m_queue.Update();
    EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Finished);
    EXPECT_EQ(pdialog->m_result, -1);
    EXPECT_EQ(m_queue.m_cDialog, 0);
    EXPECT_EQ(g_usermgr.m_idleState, kIdleActive); // a finished dialog counts as activity
    EXPECT_EQ(g_telemetry.m_cEvent, 1);
    pdialog->Release();
}

TEST_F(SystemDialogQueue, SignedInEventNamesThePlayersAddress)
{
    PTnwNet()->m_accessState = TNWACCESSK_Accessible;
    PTnwNet()->m_identity.platk = kplatkSteam;
    PTnwNet()->m_identity.abAccountId[0] = 7;
    m_queue.PDialogPush(CStr("m"), CStr(), CStr())->Release();
    ASSERT_EQ(g_telemetry.m_cEvent, 1);
    EXPECT_EQ(std::string(g_telemetry.m_aevent[0].strText.Psz()).rfind(R"({"src":"steam:7",)", 0), 0u);
}

TEST_F(SystemDialogQueue, DialogsQueuedInOneFrameAllFinishInOneUpdate)
{
    CSystemDialog *apdialog[3];
    for (CSystemDialog *&pdialog : apdialog)
        pdialog = m_queue.PDialogPush(CStr("m"), CStr(), CStr());
    m_queue.Update();
    EXPECT_EQ(m_queue.m_cDialog, 0);
    EXPECT_EQ(m_queue.m_iHead, 3);
    for (CSystemDialog *pdialog : apdialog) {
        EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Finished);
        pdialog->Release();
    }
    // The ring wraps past its eighth place.
    for (int i = 0; i < 6; ++i)
        m_queue.PDialogPush(CStr("m"), CStr(), CStr())->Release();
    m_queue.Update();
    EXPECT_EQ(m_queue.m_cDialog, 0);
    EXPECT_EQ(m_queue.m_iHead, 1);
}

TEST_F(SystemDialogQueue, CloseRequestBecomesTheResult)
{
    CSystemDialog *pdialog = m_queue.PDialogPush(CStr("m"), CStr("a"), CStr("b"));
    pdialog->m_closeRequest = 1;
    m_queue.Update();
    EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Finished);
    EXPECT_EQ(pdialog->m_result, 1);
    pdialog->Release();
}

TEST_F(SystemDialogQueue, WeakReferenceIsNulledWhenTheLastReferenceGoes)
{
    CSystemDialog *pdialog = m_queue.PDialogPush(CStr("m"), CStr(), CStr());
    CSystemDialog *pdialogWeak = pdialog;
    pdialog->referrers.Add(&pdialogWeak);
    pdialog->Release(); // the queue still holds it
    EXPECT_EQ(pdialogWeak, pdialog);
    m_queue.Update(); // final: the queue lets go
    EXPECT_EQ(pdialogWeak, nullptr);
}

} // namespace
