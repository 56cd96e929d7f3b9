#pragma once

#include "extern/standin/window/window.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// The window system's shared state, private to the stand-in's files.
namespace wnd::detail {

struct SClassRec
{
    uint32_t style;
    WndProc pfnWndProc;
    HCursor hCursor;
    HIcon hIcon;
    HIcon hIconSm;
};

struct SWindowRec
{
    std::string classKey; // lower-cased class name
    WndProc pfnWndProc;
    uint32_t style;   // without the visible, minimised and maximised bits
    uint32_t exStyle; // with the topmost bit
    SRect rc;         // window rectangle on the desktop
    SRect rcNormal;   // rectangle when neither minimised nor maximised
    bool fVisible;
    bool fMinimized;
    bool fMaximized;
    std::string title;
    HWnd parent;
    uint32_t threadId; // owner: the creating thread
    intptr_t userData;
    std::vector<SMenuItem> sysMenu;
    bool fInvalid = false; // needs painting; a wait posts the paint message
};

// One thread's posted messages.
struct SQueue
{
    std::deque<SMsg> msgs;
    bool fQuitPending = false; // PostQuitMessage: delivered once the posted messages are done
    int32_t quitCode = 0;
    std::condition_variable cv;
};

// Everything, guarded by lock; the procedures of windows are called with it released.
struct SWindowSystem
{
    std::mutex lock;
    std::map<std::string, SClassRec> classes;           // by lower-cased name
    std::map<uintptr_t, SWindowRec> windows;            // by handle value
    std::map<uint32_t, std::unique_ptr<SQueue>> queues; // by thread id
    uintptr_t idNext = 0x10;
    HWnd active = nullptr;
    HCursor cursor = nullptr;
    int32_t cursorCount = 0; // shows while >= 0
    bool fClipped = false;
    SRect rcClip{};
    std::map<intptr_t, std::vector<uint8_t>> rawInput;
    intptr_t rawNext = 1;
    uint32_t executionState = 0;
    SPoint ptCursor{}; // desktop position of the cursor
    bool fButtonsSwapped = false;
    uint32_t msTickOffset = 0;                                  // added to the tick count by the test seam
    std::atomic<int32_t> cTopLevel{0};                          // read by the signal handler
    std::map<std::pair<uintptr_t, uintptr_t>, uint32_t> timers; // (window, id) -> period in ms
    std::deque<SInputEvent> script;                             // the user's scripted input
    std::map<uintptr_t, int> answered;                          // per window: 1 Enter pressed, 2 close asked
};

// Never destroyed: threads may still post while the process ends.
SWindowSystem &System();

void SetLastError(uint32_t code);
std::string ClassKey(const char *pszName);
uint32_t CurrentThread();

// Lookups and posting with the lock held.
SWindowRec *PWindowLocked(SWindowSystem &s, HWnd hwnd);
SQueue *PQueueLocked(SWindowSystem &s, uint32_t threadId, bool fCreate);
bool PostLocked(SWindowSystem &s, HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Makes the window the active one (null: none), posting the activation messages.
void ActivateLocked(SWindowSystem &s, HWnd hwnd);
// The calling thread gets a queue now and drops it, with its windows, when it ends.
void AdoptCurrentThread(SWindowSystem &s);

// The headless user acts on a pending signal; called without the lock.
void ServiceHeadlessUser();
// The user arrives with the first top-level window.
void EnsureHeadlessUser();

} // namespace wnd::detail
