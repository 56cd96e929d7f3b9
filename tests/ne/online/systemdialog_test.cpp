#include "ne/input/usermgr.h"
#include "ne/online/localusers.h"
#include "ne/online/systemdialog.h"
#include "ne/online/tbpcimport.h"
#include "ne/online/telemetry.h"
#include "ne/online/tnwnet.h"
#include "tbpcfake.h"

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

// The SDK's message dialog as the tests script it: what each call answers, and the calls made.
struct SFakeMsgDialog
{
    int32_t errInitialize = 0;
    int32_t errOpen = 0;
    int32_t status = kZqeDialogStatusRunning;
    SZqeMsgDialogResult result;
    int32_t errResult = 0;
    int cInitialize = 0;
    int cOpen = 0;
    int cClose = 0;
    int cTerminate = 0;
    SZqeMsgDialogParam paramOpened;
    SZqeMsgDialogSystemMsg systemmsgOpened;
};
SFakeMsgDialog s_fakedialog;

int32_t FakeInitialize()
{
    ++s_fakedialog.cInitialize;
    return s_fakedialog.errInitialize;
}
int32_t FakeOpen(const SZqeMsgDialogParam *pparam)
{
    ++s_fakedialog.cOpen;
    s_fakedialog.paramOpened = *pparam;
    s_fakedialog.systemmsgOpened = *pparam->psystemmsg;
    return s_fakedialog.errOpen;
}
int32_t FakeUpdateStatus()
{
    return s_fakedialog.status;
}
int32_t FakeGetResult(SZqeMsgDialogResult *presult)
{
    *presult = s_fakedialog.result;
    return s_fakedialog.errResult;
}
int32_t FakeClose()
{
    ++s_fakedialog.cClose;
    return 0;
}
int32_t FakeTerminate()
{
    ++s_fakedialog.cTerminate;
    return 0;
}

class SystemMessage : public SystemDialogQueue
{
protected:
    void SetUp() override
    {
        SystemDialogQueue::SetUp();
        s_fakedialog = SFakeMsgDialog();
        PLocalUserIds()->Append(77);
    }
    void TearDown() override
    {
        PLocalUserIds()->Free();
        SystemDialogQueue::TearDown();
    }
    CTbPcFake m_fake{{{TBPCENTRY_MsgDialogInitialize, PvEntry(FakeInitialize)},
                      {TBPCENTRY_MsgDialogOpen, PvEntry(FakeOpen)},
                      {TBPCENTRY_MsgDialogUpdateStatus, PvEntry(FakeUpdateStatus)},
                      {TBPCENTRY_MsgDialogGetResult, PvEntry(FakeGetResult)},
                      {TBPCENTRY_MsgDialogClose, PvEntry(FakeClose)},
                      {TBPCENTRY_MsgDialogTerminate, PvEntry(FakeTerminate)}}};
};

TEST_F(SystemMessage, OpensTheSdkDialogForTheFirstLocalUserAndTakesTheChosenButton)
{
    CSystemDialog *pdialog = m_queue.PushSystemMessage(6);
    EXPECT_EQ(g_telemetry.m_cEvent, 0);
    m_queue.Update();
    EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Running);
    ASSERT_EQ(s_fakedialog.cOpen, 1);
    const SZqeMsgDialogParam &param = s_fakedialog.paramOpened;
    EXPECT_EQ(param.base.cb, 56u);
    EXPECT_EQ(param.cb, 144u);
    EXPECT_EQ(param.mode, kZqeMsgDialogModeSystemMsg);
    EXPECT_EQ(param.idUser, 77);
    EXPECT_EQ(s_fakedialog.systemmsgOpened.type, 6);
    EXPECT_EQ(param.base.magic, kZqeParamMagic + uint32_t(reinterpret_cast<uintptr_t>(
                                                     &static_cast<CSystemDialog *>(pdialog)->m_param)));

    m_queue.Update(); // still running
    EXPECT_EQ(m_queue.m_cDialog, 1);
    s_fakedialog.status = kZqeDialogStatusFinished;
    s_fakedialog.result.idButton = 2;
    m_queue.Update();
    EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Finished);
    EXPECT_EQ(pdialog->m_result, 2);
    EXPECT_EQ(s_fakedialog.cTerminate, 1);
    EXPECT_FALSE(pdialog->m_fInitialised);
    EXPECT_EQ(m_queue.m_cDialog, 0);
    pdialog->Release();
}

// How a running SDK dialog ends: its result, error and the calls it makes.
TEST_F(SystemMessage, RunningDialogEndsByStatusResultOrCloseRequest)
{
    struct SCase
    {
        const char *pszName;
        int32_t status;
        int32_t statusResult;
        int32_t errResult;
        int32_t closeRequest;
        int32_t state;
        int32_t result;
        int32_t error;
        int cClose;
    };
    const SCase acase[] = {
        {"closed by its owner", kZqeDialogStatusRunning, 0, 0, 1, SYSDLGSTATEK_Finished, 1, 0, 1},
        {"no choice made", kZqeDialogStatusFinished, 1, 0, -1, SYSDLGSTATEK_Finished, 3, 0, 0},
        {"result unreadable", kZqeDialogStatusFinished, 0, -5, -1, SYSDLGSTATEK_Failed, -1, -5, 0},
        {"status unknown", kZqeDialogStatusNone, 0, 0, -1, SYSDLGSTATEK_Failed, -1, int32_t(0x80b80006), 0},
    };
    for (const SCase &c : acase) {
        SCOPED_TRACE(c.pszName);
        s_fakedialog = SFakeMsgDialog();
        CSystemDialog *pdialog = m_queue.PushSystemMessage(1);
        m_queue.Update();
        ASSERT_EQ(pdialog->m_state, SYSDLGSTATEK_Running);
        s_fakedialog.status = c.status;
        s_fakedialog.result.status = c.statusResult;
        s_fakedialog.result.idButton = 9;
        s_fakedialog.errResult = c.errResult;
        pdialog->m_closeRequest = c.closeRequest;
        m_queue.Update();
        EXPECT_EQ(pdialog->m_state, c.state);
        EXPECT_EQ(pdialog->m_result, c.result);
        EXPECT_EQ(pdialog->m_error, c.error);
        EXPECT_EQ(s_fakedialog.cClose, c.cClose);
        EXPECT_EQ(s_fakedialog.cTerminate, 1);
        EXPECT_EQ(m_queue.m_cDialog, 0);
        pdialog->Release();
    }
}

TEST_F(SystemMessage, FailingToStartFailsTheDialogWithTheSdkCode)
{
    s_fakedialog.errInitialize = -7;
    CSystemDialog *pdialog = m_queue.PushSystemMessage(6);
    m_queue.Update();
    EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Failed);
    EXPECT_EQ(pdialog->m_error, -7);
    EXPECT_EQ(s_fakedialog.cOpen, 0);
    EXPECT_EQ(s_fakedialog.cTerminate, 0); // never initialised
    EXPECT_FALSE(pdialog->m_fLeftFullscreen);
    pdialog->Release();

    s_fakedialog = SFakeMsgDialog();
    s_fakedialog.errOpen = -8;
    pdialog = m_queue.PushSystemMessage(6);
    m_queue.Update();
    EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Failed);
    EXPECT_EQ(pdialog->m_error, -8);
    EXPECT_EQ(s_fakedialog.cTerminate, 1);
    pdialog->Release();
}

TEST_F(SystemDialogQueue, WithoutTheSdkASystemMessageFailsAsNotLoaded)
{
    CSystemDialog *pdialog = m_queue.PushSystemMessage(6);
    EXPECT_EQ(pdialog->m_param.idUser, -1); // no local user
    m_queue.Update();
    EXPECT_EQ(pdialog->m_state, SYSDLGSTATEK_Failed);
    EXPECT_EQ(pdialog->m_error, kTbPcNotLoaded);
    EXPECT_EQ(m_queue.m_cDialog, 0);
    pdialog->Release();
}

} // namespace
