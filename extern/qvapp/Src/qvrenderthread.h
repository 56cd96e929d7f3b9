#pragma once

#include <cstdint>
#include <mutex>

// The internal render thread's command channel: other threads hand it numbered commands one at a
// time and wait for each reply. The command lock is held from setting a command until its reply
// is read, so concurrent senders queue on the lock; the render thread touches the command slot
// only while a sender waits. When the render thread ends it abandons the reply event, so a
// sender never waits for a reply that cannot come.
namespace qv {

class QvEvent;

// Render-thread commands.
enum QvRenderCommand : int32_t
{
    kRenderCmdCreateSwapChain = 1, // the swap chain for the configuration in force
    kRenderCmdApplyConfig = 2,     // the swap chain takes the requested configuration
    kRenderCmdPresent = 3,         // presents the requested configuration's present record
    kRenderCmdRefreshAdapter = 4,  // the DXGI service re-reads its adapter state
    kRenderCmdQuit = 5,            // the thread answers true and ends
};

constexpr uint64_t kcbServiceThreadStack = 0x20000; // 128 KiB
constexpr int64_t kmsRenderThreadEnd = 2000;        // how long a stop waits for the thread to end

// The shared state of one channel; every member points into the owner (the application object).
struct SQvRenderChannel
{
    QvEvent *pevCommand; // auto-reset: a command is waiting
    QvEvent *pevReply;   // auto-reset: its reply is ready; abandoned when the thread ends
    std::mutex *plock;   // the command lock
    int32_t *pcommand;   // guarded by *plock
    uint8_t *presult;    // guarded by *plock
    bool *pfRunning;     // a render thread exists; guarded by *plock
};

// Runs one command on the render thread: commands 1 to 4 and anything unknown (false).
using PfnRunRenderCommand = bool (*)(void *pvContext, int32_t command);

// Sender side: runs the command on the render thread and returns its result; false at once when
// no render thread exists, or it has ended (logged), and false after a failed wait (logged, except
// for the quit command).
bool SendRenderCommand(const SQvRenderChannel &channel, int32_t command);
// The same with the command lock already held (to fill the command's data under it).
bool SendRenderCommandLocked(const SQvRenderChannel &channel, int32_t command);

// Render side: answers commands until the quit command or a failed wait, then abandons the reply
// event. Commands 1 to 4 go to pfnRun; unknown commands get their reply with the result unchanged.
void RunRenderCommandLoop(const SQvRenderChannel &channel, PfnRunRenderCommand pfnRun, void *pvContext);

} // namespace qv
