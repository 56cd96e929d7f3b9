#include "ne/core/scratchary.h"

#include "ne/core/heap.h"

namespace {

constexpr uint64_t kcbAlignScratch = 16;

} // namespace

SScratchFrame ScratchFrameCurrent()
{
    SScratchFrame frame = {-1, {}};
    CAllocStack *pstack = PAllocStack();
    if (pstack && pstack->CMark() > 0) {
        frame.iFrame = pstack->CMark() - 1;
        frame.mark = *pstack->PMarkTop();
    }
    return frame;
}

bool FScratchFrameInnermost(int iFrame, const SAllocMark &mark)
{
    CAllocStack *pstack = PAllocStack();
    if (!pstack || pstack->CMark() - 1 != iFrame)
        return false;
    const SAllocMark *pmarkTop = pstack->PMarkTop();
    return pmarkTop->iBlock == mark.iBlock && pmarkTop->pbCur == mark.pbCur;
}

void *PvScratchAlloc(uint64_t cb)
{
    if (cb == 0)
        return nullptr;
    CAllocStack *pstack = PAllocStack();
    SAllocDesc desc = {cb, kcbAlignScratch};
    void *pv = pstack->PvAllocDesc(&desc);
    if (!pv)
        FatalOutOfMemory(cb, "scratch buffer");
    return pv;
}
