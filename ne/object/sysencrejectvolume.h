#pragma once

#include "ne/object/volume.h"

#include <cstdint>

constexpr int32_t kcidSysencRejectVolume = 191;

// A place that systemic encounters of some kinds must not enter. Main thread.
class CSysencRejectVolume final : public CVolume
{
public:
    QM_CLASS_IDENTITY(kcidSysencRejectVolume)

    // "REJECT_SYSENC_KINDS": an "FSYSENCK" flag set.
    int32_t GetMask() const { return m_grfReject; }
    // Stores the kinds; a non-empty set then scrams the systemic instances the volume now rejects.
    void SetMask(int32_t grfReject);
    // The first added volume whose kinds meet the mask and that contains the point, or null.
    static CSysencRejectVolume *PFindContaining(const SVec4 &pos, int32_t grfKind);

    int32_t m_grfReject = 0;
};
