#include "ne/object/jointthunk.h"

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
