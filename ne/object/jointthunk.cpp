#include "ne/object/jointthunk.h"

#include "ne/math/vec.h"
#include "ne/object/so.h"

extern const uint32_t g_cbCJointThunk = sizeof(CJointThunk);

CJointThunk::CJointThunk(CSo *pso, uint64_t hashName, int32_t iBone) : m_hashName(hashName), m_iBone(iBone)
{
    TakeObjectRef(reinterpret_cast<CBasic **>(&m_pso), pso);
}

CJointThunk::~CJointThunk()
{
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pso));
}

CJointThunk *CJointThunk::PParent() const
{
    if (!m_pso)
        return nullptr;
    const int iBoneParent = m_pso->GetBoneParent(m_iBone);
    if (iBoneParent < 0)
        return nullptr;
    return new CJointThunk(m_pso, m_pso->GetJointName(iBoneParent), iBoneParent);
}

SVec4 CJointThunk::GetPos() const
{
    return m_pso ? m_pso->PaletteEntry(m_iBone).row[3] : g_vecZero;
}

SVec4 CJointThunk::GetXAxis() const
{
    return m_pso ? m_pso->PaletteEntry(m_iBone).row[0] : SVec4{1, 0, 0, 0};
}

SVec4 CJointThunk::GetYAxis() const
{
    return m_pso ? m_pso->PaletteEntry(m_iBone).row[1] : SVec4{0, 1, 0, 0};
}

SVec4 CJointThunk::GetZAxis() const
{
    return m_pso ? m_pso->PaletteEntry(m_iBone).row[2] : SVec4{0, 0, 1, 0};
}
