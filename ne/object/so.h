#pragma once

#include "ne/math/xform.h"
#include "ne/object/lo.h"

// Transform object. So far its world transform, which placement and
// attachment will keep current.
class CXo : public CLo
{
public:
    QM_CLASS_IDENTITY(9)

    // The CLo step, then the start transform from the spawn's placement.
    void InitFromDefinition(const SSpawnArgs *pargs) override;

    SVec4 PosWorld() const { return m_xformWorld.row[3]; }
    // A point of the object's space in world space.
    SVec4 TransformPosToWorld(const SVec4 &pos) const { return SXform::TransformPoint(pos, m_xformWorld); }

    SXform m_xformWorld = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};

constexpr int32_t kcidXo = 9;
constexpr int32_t kcidXoLast = 281;

// The object as a transform object; null for one outside that tree.
inline CXo *PXo(CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidXo) ? static_cast<CXo *>(plo) : nullptr;
}

// Solving transform object. So far only its place in the class chain.
class CXoSolve : public CXo
{
public:
    QM_CLASS_IDENTITY(10)
};

constexpr int32_t kcidSo = 11;
constexpr int32_t kcidSoLast = 146;

// Solid object: the only kind of object others attach to. So far its child
// list, which holds one reference on each child.
class CSo : public CXoSolve
{
public:
    QM_CLASS_IDENTITY(kcidSo)

    SLoList m_lolistChild;
};

// True when plo is a solid object (or derives from one).
inline bool FIsSo(const CLo *plo)
{
    return plo && FClassIdIsA(plo->ClassId(), kcidSo);
}
