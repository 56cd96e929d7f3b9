#include "extern/qvapp/Src/qvrenderthread.h"

#include "extern/qvapp/Src/qvevent.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"

namespace qv {

bool SendRenderCommand(const SQvRenderChannel &channel, int32_t command)
{
    std::lock_guard<std::mutex> guard(*channel.plock);
    return SendRenderCommandLocked(channel, command);
}

bool SendRenderCommandLocked(const SQvRenderChannel &channel, int32_t command)
{
    if (!*channel.pfRunning)
        return false;
    if (channel.pevReply->FIsAbandoned()) {
        // The thread is gone; waiting would never end.
        LogChannel("SwapChain", "Render thread has ended, command %d not run.", int(command));
        return false;
    }
    *channel.pcommand = command;
    *channel.presult = 0;
    channel.pevCommand->Set();
    if (!channel.pevReply->Wait() && command != kRenderCmdQuit)
        LogChannel("SwapChain", "Wait for SwapChain command failed!");
    return *channel.presult != 0;
}

void RunRenderCommandLoop(const SQvRenderChannel &channel, PfnRunRenderCommand pfnRun, void *pvContext)
{
    for (;;) {
        if (!channel.pevCommand->Wait()) {
            LogChannel("Render", "Internal Render Thread wait failed.");
            break;
        }
        const int32_t command = *channel.pcommand;
        if (command >= kRenderCmdCreateSwapChain && command <= kRenderCmdRefreshAdapter)
            *channel.presult = pfnRun(pvContext, command) ? 1 : 0;
        else if (command == kRenderCmdQuit)
            *channel.presult = 1;
        channel.pevReply->Set();
        if (command == kRenderCmdQuit)
            break;
    }
    channel.pevReply->Abandon();
}

} // namespace qv
