#pragma once

#include "ne/object/lo.h"

// Transform object. So far only its place in the class chain.
class CXo : public CLo
{
public:
    QM_CLASS_IDENTITY(9)
};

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
