#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"

// The identity, size, factory and destroy function of an effect class its owner defines; the
// class declares its identity with QM_FX_IDENTITY.
#define QM_DEFINE_FX_CLASS(Name, cid)                                                                        \
    const SClassRecord *Name::PDescriptor() const                                                            \
    {                                                                                                        \
        return &g_aclassrec[cid];                                                                            \
    }                                                                                                        \
    int32_t Name::ClassId() const                                                                            \
    {                                                                                                        \
        return cid;                                                                                          \
    }                                                                                                        \
    extern const uint32_t g_cb##Name = sizeof(Name);                                                         \
    void *PvCreate##Name(void *)                                                                             \
    {                                                                                                        \
        return PvCreateFx<Name>();                                                                           \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DeleteFxObject(pv);                                                                                  \
    }
