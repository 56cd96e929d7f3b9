#include "ne/online/systemdialog.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvgraphicsconfig.h"
#include "extern/qvapp/Src/qvservices.h"
#include "ne/core/platform_time.h"
#include "ne/input/usermgr.h"
#include "ne/online/localusers.h"
#include "ne/online/tbpcimport.h"
#include "ne/online/telemetry.h"

#include <cassert>

CSystemDialogQueue *PSystemDialogQueue()
{
    static CSystemDialogQueue s_systemdialogqueue;
    return &s_systemdialogqueue;
}

namespace {

constexpr int32_t kerrDialogClosedByPlatform = int32_t(0x80b8000e);
constexpr int32_t kerrDialogBadStatus = int32_t(0x80b80006);
constexpr int32_t kresultDialogNoChoice = 3;

qv::IQvApp *PApp()
{
    return qv::FServicesCreated() ? qv::GetApp() : nullptr;
}

// Exclusive fullscreen on or off, through the application's display configuration.
void ApplyExclusiveFullscreen(qv::IQvApp *papp, bool fOn)
{
    qv::SQvGraphicsConfig config = *papp->PGraphicsConfig();
    config.ExclusiveFullscreen = fOn;
    papp->ApplyGraphicsConfig(config, false);
}

} // namespace

uint64_t GameWindowHandle()
{
    qv::IQvApp *papp = PApp();
    return papp ? uint64_t(reinterpret_cast<uintptr_t>(papp->PWindowHandle())) : 0;
}

CSystemDialog::CSystemDialog() : m_ticksState(ksd::Platform::MonotonicTicks()) {}

CSystemDialog::~CSystemDialog()
{
    SetState(SYSDLGSTATEK_None);
    m_tagLive = 0;
    referrers.DetachReferrers(this);
}

void CSystemDialog::Release()
{
    assert(m_cref > 0);
    if (--m_cref == 0)
        delete this;
}

void CSystemDialog::SetState(int32_t state)
{
    if (m_state == state)
        return;
    m_state = state;
    m_ticksState = ksd::Platform::MonotonicTicks();
    const bool fFinal =
        state == SYSDLGSTATEK_None || state == SYSDLGSTATEK_Finished || state == SYSDLGSTATEK_Failed;
    if (m_error != kerrDialogClosedByPlatform && !(fFinal && m_fInitialised))
        return;
    zqeMsgDialogTerminate();
    m_fInitialised = false;
    if (m_fLeftFullscreen) {
        if (qv::IQvApp *papp = PApp())
            ApplyExclusiveFullscreen(papp, true);
        m_fLeftFullscreen = false;
    }
}

void CSystemDialog::Open()
{
    qv::IQvApp *papp = PApp();
    if (papp) {
        const qv::SQvGraphicsConfig &config = *papp->PGraphicsConfig();
        if (config.Fullscreen && config.ExclusiveFullscreen) {
            m_fLeftFullscreen = true;
            ApplyExclusiveFullscreen(papp, false);
        }
    }
    m_param.base.hwnd = GameWindowHandle();
    m_param.base.magic = kZqeParamMagic + uint32_t(reinterpret_cast<uintptr_t>(&m_param.base));
    const int32_t err = zqeMsgDialogOpen(&m_param);
    if (err != 0) {
        m_error = err;
        SetState(SYSDLGSTATEK_Failed);
    } else {
        SetState(SYSDLGSTATEK_Running);
    }
}

void CSystemDialog::Poll()
{
    const int32_t status = zqeMsgDialogUpdateStatus();
    if (status == kZqeDialogStatusRunning) {
        if (m_closeRequest != -1) {
            zqeMsgDialogClose();
            m_result = m_closeRequest;
            SetState(SYSDLGSTATEK_Finished);
        }
    } else if (status == kZqeDialogStatusFinished) {
        SZqeMsgDialogResult result;
        const int32_t err = zqeMsgDialogGetResult(&result);
        if (err < 0) {
            m_error = err;
            SetState(SYSDLGSTATEK_Failed);
        } else {
            m_result = result.status == 0 ? result.idButton : kresultDialogNoChoice;
            SetState(SYSDLGSTATEK_Finished);
        }
    } else {
        m_error = kerrDialogBadStatus;
        SetState(SYSDLGSTATEK_Failed);
    }
}

void CSystemDialog::Update()
{
    for (;;) {
        const int32_t stateBefore = m_state;
        if (m_error != 0) {
            SetState(SYSDLGSTATEK_Failed);
        } else if (m_closeRequest != -1 && m_state < SYSDLGSTATEK_Running) {
            m_result = m_closeRequest;
            SetState(SYSDLGSTATEK_Finished);
        } else {
            switch (m_state) {
            case SYSDLGSTATEK_Created:
                SetState(SYSDLGSTATEK_Initialising);
                break;
            case SYSDLGSTATEK_Initialising:
                if (m_param.mode != kZqeMsgDialogModeSystemMsg) {
                    // A message with choices ends without an SDK dialog.
                    m_state = SYSDLGSTATEK_Finished;
                } else if (const int32_t err = zqeMsgDialogInitialize(); err != 0) {
                    m_error = err;
                    SetState(SYSDLGSTATEK_Failed);
                } else {
                    m_fInitialised = true;
                    SetState(SYSDLGSTATEK_Opening);
                }
                break;
            case SYSDLGSTATEK_Opening:
                Open();
                break;
            case SYSDLGSTATEK_Running:
                Poll();
                break;
            default:
                break;
            }
        }
        if (m_state == stateBefore)
            return;
    }
}

CSystemMsgTypeDialog::CSystemMsgTypeDialog(int32_t type)
{
    m_systemmsg.type = type;
    m_param.mode = kZqeMsgDialogModeSystemMsg;
    m_param.psystemmsg = &m_systemmsg;
    const CAry<int32_t> &aidUser = *PLocalUserIds();
    m_param.idUser = aidUser.FEmpty() ? -1 : aidUser[0];
}

CSystemMessageDialog::CSystemMessageDialog(const CStr &strMessage, const CStr &strChoice1,
                                           const CStr &strChoice2)
    : m_strMessage(strMessage), m_strChoice1(strChoice1), m_strChoice2(strChoice2)
{
}

CSystemDialogQueue::~CSystemDialogQueue()
{
    for (int i = 0; i < m_cDialog; ++i)
        m_apdialog[(m_iHead + i) % s_cDialogMax]->Release();
}

void CSystemDialogQueue::Append(CSystemDialog *pdialog)
{
    assert(m_cDialog < s_cDialogMax);
    if (m_cDialog >= s_cDialogMax)
        return;
    pdialog->AddRef();
    m_apdialog[(m_iHead + m_cDialog) % s_cDialogMax] = pdialog;
    ++m_cDialog;
}

CSystemDialog *CSystemDialogQueue::PDialogPush(const CStr &strMessage, const CStr &strChoice1,
                                               const CStr &strChoice2)
{
    PGameTelemetry()->LogSystemDialog(strMessage, strChoice1, strChoice2);
    CSystemDialog *pdialog = new CSystemMessageDialog(strMessage, strChoice1, strChoice2);
    Append(pdialog);
    return pdialog;
}

CSystemDialog *CSystemDialogQueue::PushSystemMessage(int32_t type)
{
    CSystemDialog *pdialog = new CSystemMsgTypeDialog(type);
    Append(pdialog);
    return pdialog;
}

void CSystemDialogQueue::Update()
{
    while (m_cDialog > 0) {
        CSystemDialog *pdialog = m_apdialog[m_iHead];
        pdialog->AddRef();
        pdialog->Update();
        if (pdialog->m_state == SYSDLGSTATEK_Finished || pdialog->m_state == SYSDLGSTATEK_Failed) {
            pdialog->Release(); // the queue's reference
            m_apdialog[m_iHead] = nullptr;
            m_iHead = (m_iHead + 1) % s_cDialogMax;
            --m_cDialog;
            g_usermgr.SetIdleState(kIdleActive);
        }
        const bool fSameHead = m_cDialog > 0 && m_apdialog[m_iHead] == pdialog;
        pdialog->Release();
        if (fSameHead)
            return;
    }
}
