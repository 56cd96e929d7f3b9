#pragma once

class CFx;

// The lighting parameters of the local lights and the frame lighting data a technique reads,
// bound to the technique at resolve time.
struct SLightingBinding
{
    void Resolve(const CFx *pfx);

    const CFx *m_pfx = nullptr;
};
