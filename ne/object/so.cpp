#include "ne/object/so.h"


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

void CSo::InitFromDefinition(const SSpawnArgs *pargs)
{
    CXoSolve::InitFromDefinition(pargs);
    AllocBoneBuffers();
}
