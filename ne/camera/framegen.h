#pragma once

#include "ne/math/xform.h"

#include <cstdint>

class CView;

// The camera constants a frame-generation interposer takes each frame for the current view.
// Options the view does not set keep the interposer's defaults.
struct SFrameGenConstants
{
    SXform mpCameraViewToClip; // the projection without the projection window
    SXform mpClipToCameraView;
    SXform mpClipToPrevClip; // the reprojection
    SXform mpPrevClipToClip;
    float aflJitter[2] = {}; // this frame's sub-pixel offset, y negated
    SVec4 posCamera = {};    // the render origin
    SVec4 dirUp = {};
    SVec4 dirRight = {}; // the negated left row
    SVec4 dirForward = {};
    float distNear = 0.0f;
    float distFar = 0.0f;
    float fov = 0.0f;
    float aspect = 0.0f;
    float aflMotionScale[2] = {-1.0f, -1.0f};
    bool fReset = false;        // a cut this frame
    bool fOrthographic = false; // the view's second imposter flag
};

// How the view reaches the platform's frame generation; every entry null while the platform
// offers none (then nothing is sent). The platform layer fills the record before main.
struct SFrameGenLinks
{
    bool (*pfnFWantsConstants)(const CView *pview); // the app wants constants this frame
    uint32_t (*pfnFrameToken)();                    // the latency service's frame token
    void (*pfnSetConstants)(const SFrameGenConstants &constants, uint32_t frameToken);
};
extern SFrameGenLinks g_framegenlinks;
