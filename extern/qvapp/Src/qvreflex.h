#pragma once

#include <cstdint>

// The latency service (service slot 30): numbers the frames, places the latency markers around
// simulation, render submission and present, lets the main thread sleep at the start of a frame
// while low-latency mode is on, and keeps the per-frame switch of the vendor frame generation.
// Everything here needs a vendor driver interface (the frame-generation interposer or the
// driver's own latency calls); without one every feature reads as unsupported and the frame
// calls do nothing.
//
// Threads: SetMarker is also called from the render submission thread and the present path;
// each thread works on its own frame id, and so on its own entry of the three-entry frame-token
// ring, so no lock is taken. Every other operation belongs to
// the main thread.
namespace qv {

struct SQvGraphicsConfig;

// Marker numbers, as the vendor's latency-marker enumeration counts them.
constexpr uint32_t kReflexMarkerSimulationStart = 0;
constexpr uint32_t kReflexMarkerSimulationEnd = 1;
constexpr uint32_t kReflexMarkerRenderSubmitStart = 2;
constexpr uint32_t kReflexMarkerRenderSubmitEnd = 3;
constexpr uint32_t kReflexMarkerPresentStart = 4;
constexpr uint32_t kReflexMarkerPresentEnd = 5;
constexpr uint32_t kReflexMarkerInputSample = 6;
constexpr uint32_t kReflexMarkerTriggerFlash = 7;
constexpr uint32_t kReflexMarkerPcLatencyPing = 8;

class IQvReflex
{
public:
    virtual ~IQvReflex() = default;
    // Application initialisation: applies the application's graphics configuration.
    virtual void Init() = 0;
    // Reads the latency switches of the command line; returns where the frame-generation switch
    // stands in the text, or null.
    virtual const char *ParseCommandLine(const char *pszCommandLine) = 0;
    // Probes support on the configured monitor and switches low latency and markers.
    virtual void ApplyConfig(const SQvGraphicsConfig &config) = 0;
    virtual void SetMarker(uint32_t marker, uint32_t frameId) = 0;
    // Start of the frame: waits for the driver's pacing while low latency is on.
    virtual void Sleep() = 0;
    virtual void SetFrameId(uint32_t frameId) = 0;
    virtual void DetectSupport(uint32_t monitor) = 0;
    virtual bool FIsReflexSupported() = 0;
    virtual bool FIsMarkerSupported() = 0;
    virtual void DetectFrameGenSupport(uint32_t monitor) = 0;
    virtual bool FIsFrameGenSupported() = 0;
    // The frame-generation mode for this frame (0 off, 1 on); fInMenu: a menu is open.
    virtual uint32_t SetOptions(uint32_t frameId, bool fInMenu) = 0;
    // The interposer's frame tokens (null without one): of the frame before the current one, and
    // of the frame the renderer is submitting.
    virtual void *PPreviousFrameToken() = 0;
    virtual void *PRenderFrameToken() = 0;

    virtual uint32_t FrameId() = 0;
    virtual uint32_t FrameGenMode() = 0; // the mode SetOptions gave last
    virtual bool FLowLatencyOn() = 0;
    virtual bool FMarkersOn() = 0;
    virtual bool FOptionsUnlocked() = 0;
    virtual bool FFrameGenOffInMenus() = 0;
};

IQvReflex *NewReflex();

// The frame-generation mode of a frame: on only for DLSS frame generation with low latency on,
// and kept off while a menu is open unless the command line asked to keep it on.
uint32_t FrameGenModeForFrame(uint32_t frameGen, bool fLowLatency, bool fInMenu, bool fOffInMenus);

} // namespace qv
