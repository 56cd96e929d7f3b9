#include "extern/qvapp/Src/qvdisplayhandshake.h"

#include "extern/qvapp/Src/qvevent.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"

namespace qv {
namespace {

constexpr char kszChannelMain[] = "QvApp";
constexpr char kszChannelRender[] = "QvApp (Render Thread)";

} // namespace

void StartDisplayChange(const SQvDisplayHandshake &hs)
{
    hs.pevRenderDone->Reset();
    hs.pevBegin->Set();
}

bool FAwaitRenderSide(const SQvDisplayHandshake &hs, int64_t msTimeout)
{
    if (hs.pevRenderDone->Wait(msTimeout))
        return true;
    if (hs.pevBegin->FTry()) {
        LogChannel(kszChannelMain, "Display change cancelled: no render side took it within %lld ms.",
                   static_cast<long long>(msTimeout));
        return false;
    }
    // The render side has the change; give it one more period before taking it for gone.
    if (hs.pevRenderDone->Wait(msTimeout))
        return true;
    LogChannel(kszChannelMain, "Display change abandoned: the render side did not finish within %lld ms.",
               static_cast<long long>(2 * msTimeout));
    return false;
}

void FinishDisplayChange(const SQvDisplayHandshake &hs)
{
    hs.pevMainDone->Set();
}

bool FTakeDisplayChange(const SQvDisplayHandshake &hs, bool fWait, int64_t msTimeout)
{
    if (!hs.pevBegin->Wait(fWait ? msTimeout : 0)) {
        if (fWait)
            LogChannel(kszChannelRender, "No display change began within %lld ms.",
                       static_cast<long long>(msTimeout));
        return false;
    }
    hs.pevMainDone->Reset();
    return true;
}

void FinishRenderSide(const SQvDisplayHandshake &hs, bool fWaitMain, int64_t msTimeout)
{
    hs.pevRenderDone->Set();
    if (fWaitMain && !hs.pevMainDone->Wait(msTimeout))
        LogChannel(kszChannelRender, "The main thread did not finish the display change within %lld ms.",
                   static_cast<long long>(msTimeout));
}

} // namespace qv
