#pragma once

#include "ne/object/so.h"

#include <cstdint>
#include <vector>

class CStep;
struct SAnimClip;

constexpr int32_t kcidGadget = 24;

// A gadget a character carries: so far what animation-window conditions ask of it. Main thread.
class CGadget : public CSo
{
public:
    QM_CLASS_IDENTITY(kcidGadget)

    // The character that owns the gadget, or null.
    CStep *POwnerStep() const { return m_pstepOwner; }
    // The queries put to the manager's current gadget.
    bool FServesWindowClass(uint32_t grfClass) const
    {
        return ((m_agrfWindowClass[0] | m_agrfWindowClass[1]) & grfClass) != 0;
    }
    bool FPlaysClip(const SAnimClip *pclip) const { return pclip && pclip == m_pclipPlaying; }
    bool FOwnsWindowIndex(int32_t iWindow) const;

    CStep *m_pstepOwner = nullptr;
    uint32_t m_agrfWindowClass[2] = {}; // bit c: the gadget serves window class c
    std::vector<int32_t> m_aiWindow;    // window indices the gadget lists
    const SAnimClip *m_pclipPlaying = nullptr;
};
