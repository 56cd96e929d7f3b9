#pragma once

// The FidelityFX service (service slot 35): FSR upscaling and FSR frame interpolation through the
// vendor's five libraries. So far only its start-up probe and the availability queries exist; the
// upscaling and frame-generation work joins it with the graphics back end's upscaling hand-off.
namespace qv {

class IQvFfx
{
public:
    virtual ~IQvFfx() = default;
    // Once, at application initialisation before the upscaler's Init: loads the libraries and
    // creates the three back-end interfaces; fDebugDraw is the "-fsrDebugDraw" flag.
    virtual void Init(bool fDebugDraw) = 0;
    // Every library loaded and the back-end interfaces created: FSR can run.
    virtual bool FInterfacesReady() = 0;
    // Frame interpolation can be offered: the interfaces are ready and the machine is no Steam Deck.
    virtual bool FIsFrameGenAvailable() = 0;
};

IQvFfx *NewFfx();

} // namespace qv
