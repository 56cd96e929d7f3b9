#pragma once

#include <cstdint>

class CFx;

// What a lit object technique needs of the scene renderer to receive shadows: the technique it
// was resolved against and the flags that choose where its receiver data comes from. Filled at
// resolve time, read by the draws of that technique.
struct SShadowReceiverBinding
{
    static constexpr uint32_t s_grfGlobalReceiver = 0x40000; // the items share the global receiver

    // The stencil-state defaults every binding starts from.
    void InitStencilStateDefaults();
    // Binds the record to the technique it will be applied with.
    void Resolve(const CFx *pfx);

    const CFx *m_pfx = nullptr;
    uint32_t m_grf = 0;
};
