#include "ne/online/systemdialog.h"

#include "ne/core/platform_time.h"
#include "ne/input/usermgr.h"
#include "ne/online/telemetry.h"

#include <cassert>

CSystemDialogQueue *PSystemDialogQueue()
{
    static CSystemDialogQueue s_systemdialogqueue;
    return &s_systemdialogqueue;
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
    // Only dialogs the SDK shows are initialised; nothing on this platform opens one, so no
    // dialog ever has to be wound up here.
    if (state == SYSDLGSTATEK_None || state == SYSDLGSTATEK_Finished || state == SYSDLGSTATEK_Failed)
        m_fInitialised = false;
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
        } else if (m_state == SYSDLGSTATEK_Created) {
            SetState(SYSDLGSTATEK_Initialising);
        } else if (m_state == SYSDLGSTATEK_Initialising) {
            // A message with choices ends without an SDK dialog.
            m_state = SYSDLGSTATEK_Finished;
        }
        if (m_state == stateBefore)
            return;
    }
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
