#pragma once

#include "ne/camera/splineslopes.h"
#include "ne/core/ary.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

class CSpliceStruct;

constexpr int32_t kcidFloatKeys = 522;

// A linear key of a float curve: at g, the value t.
struct SLinearKeyFloat
{
    float m_g;
    float m_t;
};

// A float curve for scripts: linear keys or cubic Hermite keys with optional given slopes,
// g ascending. Counted; records from the slot heap "CFloatKeys". Main thread.
class CFloatKeys final : public CBasic
{
public:
    enum : int32_t
    {
        kkindNone = -1,
        kkindLinear = 0,
        kkindHermite = 1,
    };

    QM_CLASS_IDENTITY(kcidFloatKeys)
    ~CFloatKeys() override;

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    // From the structs' fields m_g and m_t, in list order; the Hermite keys stay.
    void SetLinearKeys(const CSpliceStruct *const *apstruct, int cstruct);
    // From the structs' fields m_g, m_t, m_grfbzkt, m_dtin and m_dtout, in list order, with
    // automatic slopes between the keys that give none; the linear keys stay.
    void BezierKeysSet(const CSpliceStruct *const *apstruct, int cstruct);
    // The curve at g: 0 while it has no kind.
    float Evaluate(float g) const;

    int32_t m_kind = kkindNone;
    CAry<SLinearKeyFloat> m_arykeyLinear{MEMK_Object};
    CAry<SHermiteKeyFloat> m_arykeyHermite{MEMK_Object};
};
