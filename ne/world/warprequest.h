#pragma once

#include "ne/core/str.h"
#include "ne/world/worldprocess.h"

#include <cstdint>

// Request flags of SWarpOptions::grf that callers of this layer use.
constexpr uint32_t kgrfWarpQueue = 0x100; // queued behind running processes instead of starting

// Where a warp goes: the destination package ("sprig") and world. Fields not read yet by the
// warp keep their defaults.
struct SWarpParams
{
    CStr strSprigName;    // package file of the destination, for example "game.sprig"
    CStr strWorldName;    // entry of the world catalog; empty lets the story choose
    int32_t iReload = -1; // not -1: accepted while other processes are queued
};

// How a warp request behaves; read once by the request.
struct SWarpOptions
{
    CWorldProcess::PFNCALLBACK pfnCallback = nullptr;
    CBasic *pbasicLink = nullptr; // watched weakly
    int64_t arg = 0;
    uint8_t bCallback = 0;
    uint32_t grf = 0;      // request flags
    uint32_t grf2 = 0;     // second flags word
    int64_t activity = -1; // activity launched on arrival; -1 none
};

// A warp as a world process of priority 0. It keeps its own copy of the parameters. The steps
// that unload, load and place are not built yet: a request ends in its first update, which
// still runs the queue's end-of-warp work (callback, signal).
class CWarpRequest final : public CWorldProcess
{
public:
    CWarpRequest(const SWarpParams &params, const SWarpOptions &options);

    bool Update() override { return false; }
    const char *GetStateName() const override { return "Pending"; }

    SWarpParams m_params;
    uint32_t m_grf;
    uint32_t m_grf2;
    int64_t m_activity;
};
