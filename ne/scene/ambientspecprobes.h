#pragma once

// Ambient specular probes. One global object; main thread.
class CAmbientSpecProbeManager
{
public:
    // Start-up phase 2.
    static void CreateResources();
};
