#include "ne/natives/floatkeys.h"

#include "ne/core/hashname.h"
#include "ne/core/slotheap.h"
#include "ne/math/scalar.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/slotheaps.h"
#include "ne/script/splicestruct.h"

#include <cstring>

namespace {

const char *const kpszLayoutLinearKey = "SLinearKeyFloat";
const char *const kpszLayoutBezierKey = "SBezierKeyFloat";

// The float (or 32-bit int) field of the struct named pszField; 0 when the struct lacks it.
template <class T> T FieldOf(const CSpliceStruct *pstruct, const char *pszLayout, const char *pszField)
{
    T t{};
    if (!pstruct || !pstruct->data)
        return t;
    const int ib = SLayout::GetFieldOffset(PSpliceStructDescFromHash(uint64_t(HashName(pszLayout))),
                                           uint64_t(HashName(pszField)));
    if (ib >= 0 && uint32_t(ib) + sizeof(T) <= pstruct->size)
        std::memcpy(&t, static_cast<const uint8_t *>(pstruct->data) + ib, sizeof(T));
    return t;
}

} // namespace

CFloatKeys::~CFloatKeys()
{
    m_arykeyLinear.Free();
    m_arykeyHermite.Free();
}

void *CFloatKeys::operator new(size_t cb) noexcept
{
    if (cb > g_slotheapFloatKeys.m_cbStride)
        return nullptr;
    return g_slotheapFloatKeys.PvAlloc();
}

void CFloatKeys::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapFloatKeys.Free(pv);
}

void CFloatKeys::SetLinearKeys(const CSpliceStruct *const *apstruct, int cstruct)
{
    m_kind = kkindLinear;
    m_arykeyLinear.Free();
    m_arykeyLinear.Reserve(cstruct);
    for (int i = 0; i < cstruct; ++i) {
        const SLinearKeyFloat key = {FieldOf<float>(apstruct[i], kpszLayoutLinearKey, "m_g"),
                                     FieldOf<float>(apstruct[i], kpszLayoutLinearKey, "m_t")};
        m_arykeyLinear.Append(key);
    }
}

void CFloatKeys::BezierKeysSet(const CSpliceStruct *const *apstruct, int cstruct)
{
    m_kind = kkindHermite;
    m_arykeyHermite.Free();
    m_arykeyHermite.Reserve(cstruct);
    for (int i = 0; i < cstruct; ++i) {
        const CSpliceStruct *pstruct = apstruct[i];
        const SHermiteKeyFloat key = {FieldOf<float>(pstruct, kpszLayoutBezierKey, "m_g"),
                                      FieldOf<int32_t>(pstruct, kpszLayoutBezierKey, "m_grfbzkt") & kgrfbzktBoth,
                                      FieldOf<float>(pstruct, kpszLayoutBezierKey, "m_t"),
                                      FieldOf<float>(pstruct, kpszLayoutBezierKey, "m_dtin"),
                                      FieldOf<float>(pstruct, kpszLayoutBezierKey, "m_dtout")};
        m_arykeyHermite.Append(key);
    }
    // Runs of keys without given slopes between two keys get automatic ones; a segment whose
    // both slopes are given keeps them.
    SHermiteKeyFloat *akey = m_arykeyHermite.begin();
    const int iLast = m_arykeyHermite.C() - 1;
    for (int i = 0; i < iLast;) {
        int e = i + 1;
        while (e < iLast && akey[e].m_grfbzkt == kgrfbzktNone)
            ++e;
        const bool fGiven = e == i + 1 && (akey[i].m_grfbzkt & kgrfbzktOut) && (akey[e].m_grfbzkt & kgrfbzktIn);
        if (!fGiven)
            SolveSplineSlopes(e - i + 1, akey + i);
        i = e + 1;
    }
}

float CFloatKeys::Evaluate(float g) const
{
    float c = 0.0f;
    const void *pv = nullptr;
    if (m_kind == kkindLinear) {
        if (m_arykeyLinear.C() == 0)
            return 0.0f;
        if (m_arykeyLinear.C() == 1)
            return m_arykeyLinear[0].m_t;
        LookupPiecewiseLinear(sizeof(SLinearKeyFloat), m_arykeyLinear.C(), m_arykeyLinear.begin(), g, c, pv);
        const auto *pkey = static_cast<const SLinearKeyFloat *>(pv);
        return pkey[0].m_t + (pkey[1].m_t - pkey[0].m_t) * c;
    }
    if (m_kind == kkindHermite) {
        if (m_arykeyHermite.C() == 0)
            return 0.0f;
        if (m_arykeyHermite.C() == 1)
            return m_arykeyHermite[0].m_t;
        LookupPiecewiseLinear(sizeof(SHermiteKeyFloat), m_arykeyHermite.C(), m_arykeyHermite.begin(), g, c, pv);
        const auto *pkey = static_cast<const SHermiteKeyFloat *>(pv);
        const float d = 1.0f - c;
        const float w = pkey[1].m_g - pkey[0].m_g;
        return (d * d * d + 3.0f * d * d * c) * pkey[0].m_t + d * d * c * w * pkey[0].m_dtout -
               c * c * d * w * pkey[1].m_dtin + (c * c * c + 3.0f * c * c * d) * pkey[1].m_t;
    }
    return 0.0f;
}

// The member natives. EVALUATE (g: float) -> float: the result at 0, g at 4.
void FloatKeysEvaluateNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    NativeBlock::Put<float>(pb, static_cast<CFloatKeys *>(pbasic)->Evaluate(NativeBlock::Val<float>(pb + 4)));
}

// SET_BEZIER_KEYS (lbzkg: list<Struct>): the list at 0, handed over as an element view.
void FloatKeysSetBezierKeysNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    const SListView<CSpliceStruct *> view = NativeBlock::List<CSpliceStruct *>(static_cast<uint8_t *>(pvArgs));
    static_cast<CFloatKeys *>(pbasic)->BezierKeysSet(view.m_a, view.m_c);
}
