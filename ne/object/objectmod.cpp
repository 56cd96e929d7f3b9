#include "ne/object/objectmod.h"

#include "ne/anim/scripterror.h"
#include "ne/core/slotheap.h"
#include "ne/object/slotheaps.h"
#include "ne/object/so.h"

#include <new>

CObjectMod::CObjectMod(CSo *psoTarget)
{
    TakeObjectRef(reinterpret_cast<CBasic **>(&m_psoTarget), psoTarget);
}

CObjectMod::~CObjectMod()
{
    DropObjectRef(reinterpret_cast<CBasic **>(&m_psoTarget));
    delete[] m_atfnPhys;
}

void *CObjectMod::operator new(size_t cb) noexcept
{
    if (cb > g_slotheapObjectMod.m_cbStride)
        return nullptr;
    return g_slotheapObjectMod.PvAlloc();
}

void CObjectMod::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapObjectMod.Free(pv);
}

bool CObjectMod::FEnsurePhys()
{
    if (!m_psoTarget)
        return false;
    if (!m_atfnPhys && m_psoTarget->m_physSet.m_cShape > 0) {
        m_cPhys = m_psoTarget->m_physSet.m_cShape;
        m_atfnPhys = new (std::nothrow) int32_t[size_t(m_cPhys)]();
        if (!m_atfnPhys)
            m_cPhys = 0;
    }
    return true;
}

void CObjectMod::RemoveAllPhys()
{
    if (!FEnsurePhys())
        return;
    for (int32_t i = 0; i < m_cPhys; ++i)
        m_atfnPhys[i] = 1;
    m_psoTarget->m_physSet.Reregister();
}

void CObjectMod::SetRemovePhys(uint64_t oidPhys, int32_t tfn)
{
    (void)oidPhys;
    (void)tfn;
    // The target's physics parts carry no names yet, so no part answers to one.
    FEnsurePhys();
}

void CObjectMod::SetRemoveGroupParts(uint64_t oidGroup, int32_t tfn)
{
    (void)oidGroup;
    (void)tfn;
    if (!m_psoTarget)
        return;
    // The target's model has no named groups yet: every name is unknown.
    RaiseScriptError(kScriptErrorWarning);
}

void CObjectMod::SetDrawGlobs(int32_t tfn)
{
    // The model draws all its parts until per-part drawing lands; the value is kept for it.
    if (m_psoTarget)
        m_tfnDraw = tfn;
}

void CObjectMod::ShowAllPsys()
{
    // No particle system can be hidden by a mod yet, so the list is always empty.
}

CObjectMod *PObjectModNew(CSo *pso)
{
    return new CObjectMod(pso);
}
