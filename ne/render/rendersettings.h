#pragma once

#include <cstdint>

// What the views read of the render front end's settings: the reference field of view, the
// detail distance scales of the quality level with their multipliers, the temporal upscaler
// switch and the sub-pixel jitter table. Main thread.
struct CRenderSettings
{
    static constexpr int s_cJitter = 8;

    float m_fovReference = 1.0f;                  // radians
    float m_asDistance[3] = {1.0f, 1.0f, 1.0f};   // detail distance scales of the quality level
    float m_asMultiplier[3] = {1.0f, 1.0f, 1.0f}; // global multipliers of the three scales
    bool m_fTemporalUpscaler = false;             // the projection window carries only the jitter
    float m_aflJitter[s_cJitter][2] = {};         // sub-pixel offsets by frame modulo 8
};

extern CRenderSettings g_rendersettings;

// The renderer's degradation level (0..21) and each level's detail factor.
struct CDegradationLevels
{
    static constexpr int s_cLevel = 22;
    static float DetailFactor(int level);

    int32_t m_level = 0;
};

extern CDegradationLevels g_degradationlevels;

// The render mode flag the view update sets each frame.
constexpr uint32_t kgrfRenderViewModeDefault = 0x10000;
constexpr uint32_t kgrfRenderViewModeThreatFraming = 0x20000;
extern uint32_t g_grfRenderViewMode;

// The frame's hold: while set, the render front end keeps the frame's records (the world holds
// it from render preparation to the end of its frame).
extern bool g_fRenderHold;
void RenderHold(bool fHold);
// Set by render preparation while the world is not presented: the frame draws only what a
// transition needs.
extern bool g_fRenderReducedFrame;
// The world's frame records begin at view submission and end with the world's frame; counts
// the frames begun and ended.
extern int32_t g_cRenderFramesBegun;
extern int32_t g_cRenderFramesEnded;
extern bool g_fRenderFrameOpen;
void RenderFrameBegin();
void RenderFrameEnd();
// Before a world load: the render lists of the old world go; counts its calls.
extern int32_t g_cRenderListReset;
void RenderListReset();
