#pragma once

#include "ne/core/ptrset.h"
#include "ne/core/str.h"
#include "ne/online/tbpctypes.h"

#include <cstdint>

// The game window's handle, the parent of the platform's dialogs; 0 without the application.
uint64_t GameWindowHandle();

// Dialog states; 4 and 5 are final.
enum sysdlgstatek : int32_t
{
    SYSDLGSTATEK_None = -1,
    SYSDLGSTATEK_Created = 0,
    SYSDLGSTATEK_Initialising = 1,
    SYSDLGSTATEK_Opening = 2,
    SYSDLGSTATEK_Running = 3,
    SYSDLGSTATEK_Finished = 4,
    SYSDLGSTATEK_Failed = 5,
};

// One system dialog. Counted: the queue holds a reference while the dialog waits or runs, and
// the one who pushed it another; weak references sit in its back-pointer set and are nulled
// when the last reference goes. Main thread.
class CSystemDialog
{
public:
    static constexpr uint32_t s_kLiveTag = 0xbedfad96;

    CSystemDialog(const CSystemDialog &) = delete;
    CSystemDialog &operator=(const CSystemDialog &) = delete;

    void AddRef() { ++m_cref; }
    // The last reference destroys the dialog.
    void Release();

    // Advances the dialog while its state changes.
    void Update();
    // Nothing when unchanged; stores the state and its time.
    void SetState(int32_t state);

    int32_t m_cref = 1;
    uint32_t m_tagLive = s_kLiveTag; // 0 once destroyed
    CPtrSet referrers;               // weak references to the dialog
    // What the SDK's message dialog is opened with: its mode (3 a system message the SDK
    // shows; 0 no SDK dialog) and the user the dialog is for.
    SZqeMsgDialogParam m_param;
    int32_t m_state = SYSDLGSTATEK_Created;
    int64_t m_ticksState = 0;    // monotonic ticks of the last state change
    int32_t m_closeRequest = -1; // set by the owner to end the dialog with that result
    int32_t m_result = -1;       // the chosen button or the close request
    int32_t m_error = 0;         // the SDK code that failed the dialog
    bool m_fInitialised = false; // the SDK dialog must be terminated
    bool m_fLeftFullscreen = false;

protected:
    CSystemDialog();
    virtual ~CSystemDialog();

private:
    // Opening state: leaves exclusive fullscreen and opens the SDK dialog.
    void Open();
    // Running state: the SDK dialog's status, and the owner's close request.
    void Poll();
};

// A system message of a numbered type, which the SDK shows to the first local user.
class CSystemMsgTypeDialog : public CSystemDialog
{
public:
    explicit CSystemMsgTypeDialog(int32_t type);

    SZqeMsgDialogSystemMsg m_systemmsg;
};

// A message with up to two choices: recorded for telemetry, never shown on this platform.
class CSystemMessageDialog : public CSystemDialog
{
public:
    CSystemMessageDialog(const CStr &strMessage, const CStr &strChoice1, const CStr &strChoice2);

    CStr m_strMessage;
    CStr m_strChoice1;
    CStr m_strChoice2;
};

// The queue of system dialogs, shown one at a time, head first. Pushing a ninth while eight
// wait is the caller's error; the ninth is then dropped. Main thread.
class CSystemDialogQueue
{
public:
    static constexpr int s_cDialogMax = 8; // pushing more while 8 wait is the caller's error

    ~CSystemDialogQueue();

    // Records the "SystemDialog" telemetry event and queues a new message dialog. The result
    // carries the caller's reference; the queue keeps its own until the dialog is final.
    CSystemDialog *PDialogPush(const CStr &strMessage, const CStr &strChoice1, const CStr &strChoice2);
    // Queues a new system message of that type, without telemetry. The result carries the
    // caller's reference.
    CSystemDialog *PushSystemMessage(int32_t type);
    // Once per frame, right after the network error queue: updates the head dialog and drops
    // it once final; a dialog behind it is updated in the same frame.
    void Update();

    int32_t m_iHead = 0;
    int32_t m_cDialog = 0;
    CSystemDialog *m_apdialog[s_cDialogMax] = {};

private:
    void Append(CSystemDialog *pdialog);
};

CSystemDialogQueue *PSystemDialogQueue();
