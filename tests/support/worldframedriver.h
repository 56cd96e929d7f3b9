#pragma once

#include "ne/boot/frame.h"
#include "ne/world/worldmgr.h"

// A frame driver for running the real frame around the world alone: every question the frame
// asks of the application gets a fixed answer, and the frame times are the caller's.
class CWorldFrameDriverBase : public IFrameDriver
{
public:
    bool FAppUpdate(float) override { return true; }
    float DtGame() override { return m_dtGame; }
    float DtFrame() override { return m_dtFrame; }
    bool FMenuLatencyOverride() override { return false; }
    bool FSteamInitialized() override { return false; }
    bool FWorldPackLoaded() override { return false; }
    bool FFsrFrameGenOn() override { return false; }
    bool FTerrainExists() override { return false; }
    int32_t PresentationMode() override { return g_worldmgr.GetPresentationMode(); }

    float m_dtGame = 0.0f;
    float m_dtFrame = 0.0f;
};
