#include "extern/standin/window/window.h"
#include "extern/standin/window/window_state.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace wnd {
namespace detail {
namespace {

constexpr char kszFramesVariable[] = "QUILLMARCH_FRAMES";

// Set by the signal handler, taken by ServiceHeadlessUser. Lock-free so the handler may touch it.
std::atomic<int> s_cSignalPending{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
std::atomic<bool> s_fHandlerInstalled{false};
std::atomic<int64_t> s_cFrameLimit{0}; // 0: no limit
std::atomic<int64_t> s_cFramePumped{0};

void OnSignal(int sig)
{
    // Before the first window and after the last one there is nothing to close: the signal
    // then does what it would have done without us.
    if (System().cTopLevel.load() <= 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    s_cSignalPending.fetch_add(1);
}

void CloseTopLevelWindows()
{
    SWindowSystem &s = System();
    std::lock_guard<std::mutex> guard(s.lock);
    std::vector<HWnd> targets;
    for (const auto &[id, w] : s.windows)
        if (!w.parent)
            targets.push_back(reinterpret_cast<HWnd>(id));
    for (HWnd hwnd : targets)
        PostLocked(s, hwnd, kWmClose, 0, 0);
}

} // namespace

void ServiceHeadlessUser()
{
    // One close per signal received.
    for (int c = s_cSignalPending.exchange(0); c > 0; --c)
        CloseTopLevelWindows();
}

void EnsureHeadlessUser()
{
    if (!s_fHandlerInstalled.load())
        InstallHeadlessUser();
}

} // namespace detail

using namespace detail;

void InstallHeadlessUser()
{
    const char *pszFrames = std::getenv(kszFramesVariable);
    const long long cFrames = pszFrames ? std::atoll(pszFrames) : 0;
    s_cFrameLimit.store(cFrames > 0 ? cFrames : 0);
    s_cFramePumped.store(0);
    if (s_fHandlerInstalled.exchange(true))
        return;
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void NoteFramePumped()
{
    const int64_t cLimit = s_cFrameLimit.load();
    if (cLimit > 0 && s_cFramePumped.fetch_add(1) + 1 == cLimit)
        CloseTopLevelWindows();
    ServiceHeadlessUser();
}

} // namespace wnd
