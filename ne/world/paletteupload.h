#pragma once

#include "ne/core/ary.h"
#include "ne/core/jobdep.h"
#include "ne/core/jobmgr.h"
#include "ne/math/vec.h"

#include <atomic>
#include <cstdint>

class CSkinnedInstance;

// The world's skinning-palette upload state for one frame: the instances registered by the
// views, the early queue the renderer asks to have computed first, and the two job batches.
struct SPaletteUpload
{
    static constexpr int kcJobMax = 16;
    // The registered block grows by chunks of 2,048 pointers (16 KB) so that registrations on
    // several render jobs never move a word another job may be writing.
    static constexpr int kcChunk = 2048;
    static constexpr int kcChunkMax = 64;
    static constexpr uint32_t kcbPaletteEntry = 48;
    static constexpr uint32_t kgrfPaletteBuffer = 131138;

    SPaletteUpload() = default;
    SPaletteUpload(const SPaletteUpload &) = delete;
    SPaletteUpload &operator=(const SPaletteUpload &) = delete;
    ~SPaletteUpload();

    // The first 16 KB of the registered block, made at start-up so that ordinary frames never
    // allocate it on a render job.
    void AllocFirstBlock();
    // Appends one instance to the registered block; false when even the grown block is full.
    bool FAppendRegistered(CSkinnedInstance *pinst);
    // The registered instance at i (below the count).
    CSkinnedInstance *PRegistered(int32_t i) const;
    int32_t CRegistered() const;

    std::atomic<CSkinnedInstance **> m_aapinstChunk[kcChunkMax] = {};
    std::atomic<int32_t> m_cRegistered{0};
    std::atomic<int32_t> m_iJobRegistered{0};
    std::atomic<int32_t> m_cProgress{0};
    CAry<CSkinnedInstance *> m_apinstEarly{MEMK_GlobSet};
    std::atomic<int32_t> m_iJobEarly{0};
    CJobBatchFixed<kcJobMax> m_batchEarly;
    CJobBatchFixed<kcJobMax> m_batchLate;
    bool m_fEarlySubmitted = false;
    bool m_fLateSubmitted = false;
    CJobDependency m_depEarly;       // gates the late batch behind the early one
    CJobDependency m_depLate;        // reset at each frame start
    int32_t m_frame = 0;             // the frame stamp of registrations and palettes
    SVec4 m_posCamera = g_vecOrigin; // the camera the late batch makes translations relative to
};
