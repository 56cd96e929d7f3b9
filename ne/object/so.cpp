#include "ne/object/so.h"

#include "ne/math/quat.h"

void CXo::InitFromDefinition(const SSpawnArgs *pargs)
{
    CLo::InitFromDefinition(pargs);
    const SPlacement *pplacement = pargs ? pargs->m_pplacement : nullptr;
    if (!pplacement)
        return;
    // Scale and the attachment to the parent's bone join with the rest of
    // the transform layer.
    const SQuat quat = {pplacement->m_aRot[0], pplacement->m_aRot[1], pplacement->m_aRot[2], pplacement->m_aRot[3]};
    SXform::FromQuat(m_xformWorld, quat);
    m_xformWorld.row[3] = SVec4{pplacement->m_aPos[0], pplacement->m_aPos[1], pplacement->m_aPos[2], 1};
}

#define QM_DEFINE_OBJECT_FACTORY(Name)                                                                        \
    extern const uint32_t g_cb##Name = sizeof(Name);                                                         \
    void *PvCreate##Name(void *pvArena)                                                                      \
    {                                                                                                        \
        return PvCreateBasic<Name>(pvArena);                                                                 \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DeleteVirtualObject(pv);                                                                             \
    }

QM_DEFINE_OBJECT_FACTORY(CLo)
QM_DEFINE_OBJECT_FACTORY(CXo)
QM_DEFINE_OBJECT_FACTORY(CXoSolve)
QM_DEFINE_OBJECT_FACTORY(CSo)
