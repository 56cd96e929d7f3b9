#pragma once

#include "ne/math/vec.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>

// A prefetch point scripts place: while one exists, the newest can serve as the streaming
// manager's second view. Points link into one global list, new ones at the tail. Main thread.
constexpr int32_t kcidTextureStreamPrefetch = 645;
constexpr int32_t kcidFastDefragThunk = 648;

class CTextureStreamPrefetch : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidTextureStreamPrefetch)
    CTextureStreamPrefetch(const SVec4 &pos, float fov, int32_t mode);
    ~CTextureStreamPrefetch() override;
    CTextureStreamPrefetch(const CTextureStreamPrefetch &) = delete;
    CTextureStreamPrefetch &operator=(const CTextureStreamPrefetch &) = delete;

    // The newest point, or null.
    static CTextureStreamPrefetch *PNewest() { return s_ppointTail; }
    // A point with a positive mode exists.
    static bool FAnyPositiveMode();

    SVec4 m_pos;
    float m_fov; // radians, vertical
    int32_t m_mode;
    CTextureStreamPrefetch *m_ppointPrev = nullptr;
    CTextureStreamPrefetch *m_ppointNext = nullptr;

private:
    static CTextureStreamPrefetch *s_ppointHead;
    static CTextureStreamPrefetch *s_ppointTail;
};

// A stateless object scripts can create and release; it has no effect on streaming.
class CFastDefragThunk : public CBasic
{
public:
    QM_CLASS_IDENTITY(kcidFastDefragThunk)
};
