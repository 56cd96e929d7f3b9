#pragma once

#include <cstdint>
#include <cstring>
#include <new>

// The generic factories and destroy functions of the three class trees, and
// the macros that name each class's factory symbols. A class's factory is
// PvCreate<Name>, its destroy function Destroy<Name>, its instance size
// g_cb<Name>; the generated classes define them until the class's owner does.

struct CArena;

// Creates an instance of class cid through its factory; null for an id
// outside the table and for a class without a factory.
void *PvCreateClassInstance(int32_t cid, void *pvArg);

// Instance memory of an engine object: from the arena when one is given,
// else from the default heap, aligned 16. Null when the allocation fails.
void *PvAllocClassInstance(void *pvArena, uint32_t cb);
// The same; a failed allocation ends the process with a log line.
void *PvAllocClassInstanceOrDie(void *pvArena, uint32_t cb);
[[noreturn]] void FatalClassAlloc(uint64_t cb);

// Engine objects: allocate, zero, construct, return. Zeroing first means a
// field that a constructor leaves alone starts at zero. A failed allocation
// ends the process through the fatal path: no caller gets a null to use.
// An object made in an arena says so, so that its owner destroys it without
// freeing it: arena blocks never go back one by one.
template <class T> void *PvCreateBasic(void *pvArena)
{
    void *pv = PvAllocClassInstanceOrDie(pvArena, sizeof(T));
    std::memset(pv, 0, sizeof(T));
    T *p = new (pv) T;
    if constexpr (requires { p->m_fArenaMade; })
        p->m_fArenaMade = pvArena != nullptr;
    return p;
}

// Data and effect objects come from the global new, zeroed before their
// constructors run.
template <class T> T *PNewZeroed()
{
    void *pv = ::operator new(sizeof(T), std::nothrow);
    if (!pv)
        FatalClassAlloc(sizeof(T));
    std::memset(pv, 0, sizeof(T));
    return new (pv) T;
}

// Data objects: the constructor chain, then the class id.
template <class T> void *PvCreateData(int32_t cid)
{
    T *p = PNewZeroed<T>();
    p->m_cid = cid;
    return p;
}

// Data objects own nothing here beyond what their destructor releases.
template <class T> void DestroyData(void *pv)
{
    delete static_cast<T *>(pv);
}

// Effect objects: the constructor.
template <class T> void *PvCreateFx()
{
    return PNewZeroed<T>();
}

// The identity of a generated class: its own record and id.
#define QM_CLASS_IDENTITY(cid)                                                                               \
    const SClassRecord *PDescriptor() const override                                                         \
    {                                                                                                        \
        return &g_aclassrec[cid];                                                                            \
    }                                                                                                        \
    int32_t ClassId() const override                                                                         \
    {                                                                                                        \
        return cid;                                                                                          \
    }

#define QM_CLASS_CAT(a, b) a##b
#define QM_CLASS_DECLARE_0(Name) extern const uint32_t g_cb##Name;
#define QM_CLASS_DECLARE_1(Name)                                                                             \
    extern const uint32_t g_cb##Name;                                                                        \
    void *PvCreate##Name(void *pvArg);                                                                       \
    void Destroy##Name(void *pv);
#define QM_CLASS_DECLARE(Name, fCreate) QM_CLASS_CAT(QM_CLASS_DECLARE_, fCreate)(Name)
#define QM_CLASS_CREATE_0(Name) nullptr
#define QM_CLASS_CREATE_1(Name) &PvCreate##Name
#define QM_CLASS_CREATE(Name, fCreate) QM_CLASS_CAT(QM_CLASS_CREATE_, fCreate)(Name)
#define QM_CLASS_DESTROY_0(Name) nullptr
#define QM_CLASS_DESTROY_1(Name) &Destroy##Name
#define QM_CLASS_DESTROY(Name, fCreate) QM_CLASS_CAT(QM_CLASS_DESTROY_, fCreate)(Name)

// The size, factory and destroy function of an engine object class that its owner defines.
#define QM_DEFINE_OBJECT_FACTORY(Name)                                                                       \
    extern const uint32_t g_cb##Name = sizeof(Name);                                                         \
    void *PvCreate##Name(void *pvArena)                                                                      \
    {                                                                                                        \
        return PvCreateBasic<Name>(pvArena);                                                                 \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DeleteVirtualObject(pv);                                                                             \
    }

// The size, factory and destroy function of a data class that its owner defines.
#define QM_DEFINE_DATA_FACTORY(Name, cid)                                                                    \
    extern const uint32_t g_cb##Name = sizeof(Name);                                                         \
    void *PvCreate##Name(void *)                                                                             \
    {                                                                                                        \
        return PvCreateData<Name>(cid);                                                                      \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DestroyData<Name>(pv);                                                                               \
    }
