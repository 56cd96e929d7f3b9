#include "extern/standin/window/window.h"
#include "extern/standin/window/window_state.h"
#include "ne/core/platform_thread.h"

#include <chrono>
#include <cstring>

namespace wnd {
namespace detail {
namespace {

// How often a waiting thread looks at the headless user's signal flag.
constexpr auto kdtSignalPoll = std::chrono::milliseconds(50);

// Drops the thread's queue and its windows when the thread ends, as the system does.
struct SThreadAdoption
{
    bool fAdopted = false;
    ~SThreadAdoption()
    {
        if (!fAdopted)
            return;
        SWindowSystem &s = System();
        std::lock_guard<std::mutex> guard(s.lock);
        const uint32_t tid = CurrentThread();
        for (auto it = s.windows.begin(); it != s.windows.end();) {
            if (it->second.threadId != tid) {
                ++it;
                continue;
            }
            if (!it->second.parent)
                s.cTopLevel.fetch_sub(1);
            if (s.active == reinterpret_cast<HWnd>(it->first))
                s.active = nullptr;
            it = s.windows.erase(it);
        }
        s.queues.erase(tid);
    }
};

thread_local SThreadAdoption t_adoption;

// Takes the next message of the queue; the lock is held.
bool FTakeLocked(SQueue &q, SMsg *pmsg, bool fRemove)
{
    if (!q.msgs.empty()) {
        *pmsg = q.msgs.front();
        if (fRemove)
            q.msgs.pop_front();
        return true;
    }
    if (q.fQuitPending) {
        *pmsg = {nullptr, kWmQuit, uintptr_t(q.quitCode), 0};
        if (fRemove)
            q.fQuitPending = false;
        return true;
    }
    return false;
}

} // namespace

uint32_t CurrentThread()
{
    return ksd::Platform::CurrentThreadId();
}

void AdoptCurrentThread(SWindowSystem &s)
{
    PQueueLocked(s, CurrentThread(), true);
    t_adoption.fAdopted = true;
}

SQueue *PQueueLocked(SWindowSystem &s, uint32_t threadId, bool fCreate)
{
    const auto it = s.queues.find(threadId);
    if (it != s.queues.end())
        return it->second.get();
    if (!fCreate)
        return nullptr;
    return s.queues.emplace(threadId, std::make_unique<SQueue>()).first->second.get();
}

bool PostLocked(SWindowSystem &s, HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    const SWindowRec *pw = PWindowLocked(s, hwnd);
    SQueue *pq = pw ? PQueueLocked(s, pw->threadId, false) : nullptr;
    if (!pq) {
        SetLastError(kErrorInvalidWindowHandle);
        return false;
    }
    pq->msgs.push_back({hwnd, message, wParam, lParam});
    pq->cv.notify_all();
    return true;
}

} // namespace detail

using namespace detail;

bool PostMessage(HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    if (hwnd != kHwndBroadcast)
        return PostLocked(s, hwnd, message, wParam, lParam);
    for (const auto &[id, w] : s.windows)
        if (!w.parent)
            PostLocked(s, reinterpret_cast<HWnd>(id), message, wParam, lParam);
    return true;
}

bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    SQueue *pq = PQueueLocked(s, threadId, false);
    if (!pq) {
        SetLastError(kErrorInvalidThreadId);
        return false;
    }
    pq->msgs.push_back({nullptr, message, wParam, lParam});
    pq->cv.notify_all();
    return true;
}

void PostQuitMessage(int32_t exitCode)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    AdoptCurrentThread(s);
    SQueue *pq = PQueueLocked(s, CurrentThread(), false);
    pq->fQuitPending = true;
    pq->quitCode = exitCode;
    pq->cv.notify_all();
}

int32_t GetMessage(SMsg *pmsg)
{
    SWindowSystem &s = System();
    std::unique_lock<std::mutex> guard(s.lock);
    AdoptCurrentThread(s);
    SQueue *pq = PQueueLocked(s, CurrentThread(), false);
    while (!FTakeLocked(*pq, pmsg, true)) {
        if (pq->cv.wait_for(guard, kdtSignalPoll) == std::cv_status::timeout) {
            guard.unlock();
            ServiceHeadlessUser();
            guard.lock();
        }
    }
    return pmsg->message == kWmQuit ? 0 : 1;
}

bool PeekMessage(SMsg *pmsg, bool fRemove)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    AdoptCurrentThread(s);
    return FTakeLocked(*PQueueLocked(s, CurrentThread(), false), pmsg, fRemove);
}

bool TranslateMessage(const SMsg *)
{
    return false;
}

intptr_t DispatchMessage(const SMsg *pmsg)
{
    WndProc pfn = nullptr;
    {
        SWindowSystem &s = System();
        std::lock_guard<std::mutex> guard(s.lock);
        if (const SWindowRec *pw = PWindowLocked(s, pmsg->hwnd))
            pfn = pw->pfnWndProc;
    }
    return pfn ? pfn(pmsg->hwnd, pmsg->message, pmsg->wParam, pmsg->lParam) : 0;
}

intptr_t SendMessage(HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    WndProc pfn = nullptr;
    {
        SWindowSystem &s = System();
        std::lock_guard<std::mutex> guard(s.lock);
        const SWindowRec *pw = PWindowLocked(s, hwnd);
        if (!pw) {
            SetLastError(kErrorInvalidWindowHandle);
            return 0;
        }
        if (pw->threadId != CurrentThread()) {
            SetLastError(kErrorAccessDenied);
            return 0;
        }
        pfn = pw->pfnWndProc;
    }
    return pfn(hwnd, message, wParam, lParam);
}

intptr_t DefWindowProc(HWnd hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == kWmSysKeyDown && wParam == kVkF4 && (lParam & kKeyAltDown))
        return SendMessage(hwnd, kWmSysCommand, kScClose, 0);
    if (message == kWmSysCommand && (wParam & 0xFFF0) == kScClose)
        return SendMessage(hwnd, kWmClose, 0, 0);
    if (message == kWmClose)
        DestroyWindow(hwnd);
    return 0;
}

bool WaitMessage()
{
    SWindowSystem &s = System();
    std::unique_lock<std::mutex> guard(s.lock);
    AdoptCurrentThread(s);
    SQueue *pq = PQueueLocked(s, CurrentThread(), false);
    if (!pq->msgs.empty() || pq->fQuitPending)
        return true;
    // An empty queue yields the paint messages of marked windows first.
    for (auto &[id, w] : s.windows) {
        if (w.fInvalid && w.threadId == CurrentThread()) {
            w.fInvalid = false;
            PostLocked(s, reinterpret_cast<HWnd>(id), kWmPaint, 0, 0);
            return true;
        }
    }
    if (!s.script.empty()) {
        const SInputEvent ev = s.script.front();
        s.script.pop_front();
        switch (ev.kind) {
        case SInputEvent::Key:
            if (s.active) {
                PostLocked(s, s.active, kWmKeyDown, ev.vk, 0);
                PostLocked(s, s.active, kWmKeyUp, ev.vk, 0);
            }
            break;
        case SInputEvent::Tick:
            guard.unlock();
            TickTimers();
            guard.lock();
            break;
        case SInputEvent::Call:
            guard.unlock();
            if (ev.pfn)
                ev.pfn();
            guard.lock();
            break;
        }
        return !pq->msgs.empty();
    }
    // Nobody scripted anything: Enter on the window in front, then its close request.
    const SWindowRec *pw = s.active ? PWindowLocked(s, s.active) : nullptr;
    if (pw && pw->threadId == CurrentThread()) {
        int &answered = s.answered[reinterpret_cast<uintptr_t>(s.active)];
        if (answered < 2) {
            ++answered;
            if (answered == 1)
                PostLocked(s, s.active, kWmKeyDown, kVkReturn, 0);
            else
                PostLocked(s, s.active, kWmClose, 0, 0);
            return true;
        }
    }
    if (pq->cv.wait_for(guard, kdtSignalPoll) == std::cv_status::timeout) {
        guard.unlock();
        ServiceHeadlessUser();
        guard.lock();
    }
    return !pq->msgs.empty();
}

bool SetTimer(HWnd hwnd, uintptr_t id, uint32_t ms)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!PWindowLocked(s, hwnd)) {
        SetLastError(kErrorInvalidWindowHandle);
        return false;
    }
    s.timers[{reinterpret_cast<uintptr_t>(hwnd), id}] = ms;
    return true;
}

bool KillTimer(HWnd hwnd, uintptr_t id)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.timers.erase({reinterpret_cast<uintptr_t>(hwnd), id}) != 0;
}

void TickTimers()
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    for (const auto &[key, ms] : s.timers) {
        const HWnd hwnd = reinterpret_cast<HWnd>(key.first);
        const SWindowRec *pw = PWindowLocked(s, hwnd);
        if (pw && pw->threadId == CurrentThread())
            PostLocked(s, hwnd, kWmTimer, key.second, 0);
    }
}

void ScriptInput(const std::vector<SInputEvent> &aEvent)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    s.script.insert(s.script.end(), aEvent.begin(), aEvent.end());
}

void ResetInput()
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    s.script.clear();
    s.answered.clear();
}

uint32_t GetRawInputData(intptr_t hRawInput, uint32_t command, void *pvData, uint32_t *pcbSize,
                         uint32_t cbHeader)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.rawInput.find(hRawInput);
    if (command != kRidInput || cbHeader != kcbRawInputHeader || !pcbSize || it == s.rawInput.end()) {
        SetLastError(kErrorInvalidParameter);
        return kRawInputError;
    }
    const uint32_t cb = uint32_t(it->second.size());
    if (!pvData) {
        *pcbSize = cb;
        return 0;
    }
    if (*pcbSize < cb) {
        SetLastError(kErrorInvalidParameter);
        return kRawInputError;
    }
    std::memcpy(pvData, it->second.data(), cb);
    s.rawInput.erase(it); // a block is read once
    return cb;
}

bool SubmitRawInput(HWnd hwnd, const void *pvData, uint32_t cb)
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    const intptr_t h = s.rawNext++;
    const uint8_t *pb = static_cast<const uint8_t *>(pvData);
    s.rawInput[h].assign(pb, pb + cb);
    if (PostLocked(s, hwnd, kWmInput, 0, h))
        return true;
    s.rawInput.erase(h);
    return false;
}

} // namespace wnd
