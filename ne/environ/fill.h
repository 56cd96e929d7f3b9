#pragma once

#include "ne/core/frameclock.h"
#include "ne/environ/renderparams.h"
#include "ne/environ/walklist.h"
#include "ne/object/lodata.h"
#include "ne/object/triggerable.h"

constexpr int32_t kcidFill = 5;
constexpr int32_t kcidFillData = 715;

// The definition of a fill: its override rows and its block's priority.
struct SFillData : STriggerableData
{
    const SRenderParamRow *m_arowOverride = nullptr; // 32-byte override records
    int32_t m_cRowOverride = 0;
    int32_t m_rtwkpri = RTWKPRI_Fill;
};

// A placed fill: a render-parameter block that fades in over a time when triggered, holds at
// full strength, and falls along a quadratic curve. Active fills are listed in activation
// order; UpdateFillVolumes gives each its weight every frame. Main thread.
class CFill : public CTriggerable
{
public:
    QM_CLASS_IDENTITY(kcidFill)
    // A fill destroyed while active leaves the list; its block leaves the active blocks.
    ~CFill() override;

    // Copies the definition's override rows and priority into the block.
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    // Starts the envelope from now ("OnTrigger"); an active fill with
    // PRESERVE_U_CUR_ON_RETRIGGER continues from its current weight.
    void Activate() override;
    bool FIsActive() const { return m_fActive; }
    bool FIsBusy() const override { return m_fActive; }
    // Leaves the active list, drops the block's weight and runs "OnUntrigger"; nothing when
    // inactive.
    void Deactivate() override;
    void Despawn() override;
    // Runs "OnStop" and falls from the current weight to 0 over the seconds; below 0.0001 s
    // (or NaN) the fill is deactivated at once. Nothing when inactive.
    void FadeOut(float dt);
    // The envelope at the fill clock's tick now, times the peak weight.
    float CurrentWeight() const;
    float WeightAt(int32_t tick) const;
    // The clock's tick now: 1 Unslowed, 2 Frame, any other the game clock.
    int32_t TickNow() const;
    // The CLOCK_KIND setter: 0..3 only.
    void SetClockKind(int32_t clockk);

    CRenderParamBlock m_block;
    float FADE_IN_TIME = 0.0f;  // seconds
    float PEAK_TIME = 0.0f;     // seconds at full strength after the fade-in
    float FADE_OUT_TIME = 0.0f; // seconds
    int32_t CLOCK_KIND = 0;
    bool HOLD_AT_PEAK = false;
    uint64_t AMBIENCE = ~0ull;       // read by the sound layer
    uint32_t REGIONS_SUPPRESSED = 0; // REGION bits in which the fill applies weight 0
    int32_t m_tickFadeInStart = TICK_NEVER;
    int32_t m_tickFadeInEnd = TICK_NEVER;
    int32_t m_tickHoldEnd = TICK_NEVER;
    int32_t m_tickFadeOutEnd = TICK_NEVER;
    float m_wPeak = 1.0f;
    bool m_fActive = false;
    bool m_fHolding = false; // HOLD_AT_PEAK at activation, cleared by a fade-out
    bool PRESERVE_U_CUR_ON_RETRIGGER = false;
    CFill *m_pNext = nullptr; // the active-fill list
    CFill *m_pPrev = nullptr;
};

class CFillVolume;

// The active fills in activation order and the fill volumes in the order they were added.
struct SFillLists
{
    SWalkList<CFill> fills;
    SWalkList<CFillVolume> volumes;
};
extern SFillLists g_filllists;

// Deactivates every active fill, first to last; when a world unloads.
void DeactivateAllFills();
