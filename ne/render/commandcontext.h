#pragma once

#include <cstdint>
#include <vector>

// What an engine command context has recorded, one entry per GPU operation in recording order.
enum gpucmdk : int32_t
{
    GPUCMDK_Pass, // a scene-renderer pass: au[0] the pass, the rest its arguments
    GPUCMDK_RegisterTexture,
    GPUCMDK_WaitFence, // au[0] the fence value
    GPUCMDK_TransitionForRead,
    GPUCMDK_TransitionState,
    GPUCMDK_Dispatch,   // au[0..2] threads, abConst the constant block, au[3] its ring offset
    GPUCMDK_CopyBuffer, // au[0] bytes
    GPUCMDK_CopyToReadback,
    GPUCMDK_DrawRun, // au[0] first, au[1] end of the sorted keys drawn with one call
};

struct SGpuCommand
{
    gpucmdk kind;
    const void *apv[3]; // the resources the command names, in argument order
    uint64_t au[4];
    float afl[4];
    std::vector<uint8_t> abConst;
};

// An engine command context: the GPU work one thread records, kept as a list until the
// backend executes it. Owned by the thread recording it.
class CCommandContext
{
public:
    void Record(gpucmdk kind, const void *pv0 = nullptr, const void *pv1 = nullptr,
                const void *pv2 = nullptr);

    bool m_fCompute = false; // a compute context dispatches compute techniques
    std::vector<SGpuCommand> m_acmd;
};

// The context stage an effect shader's stage code 0..7 binds at; other codes bind at stage 0.
int LookupFxSlotKind(uint8_t stage);

// Constructs an engine command context in cleared storage.
void InitEngineCommandContext(void *pvStorage);
