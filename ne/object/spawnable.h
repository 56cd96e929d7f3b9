#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

struct SLoData;

// What may be spawned: the definition it came from and the spawnable that
// owns it. Both are counted. Main thread.
class CSpawnable : public CBasic
{
public:
    CSpawnable() = default;
    // Releases the owner (deleting it at zero), then the definition.
    ~CSpawnable() override;
    QM_CLASS_IDENTITY(kcidSpawnable)

    // Replaces the held definition and owner, counting the new ones.
    void SetDefinition(SLoData *pdata);
    void SetOwner(CSpawnable *pspawnOwner);

    SLoData *m_pdata = nullptr;          // counted through SLoData::AddRef/Release
    CSpawnable *m_pspawnOwner = nullptr; // counted through its reference count
    bool m_fArenaMade = false;           // set by the factory: destroyed in place, never freed
};

// Count - 1; at 0 the object goes through DeleteVirtualObject (destructed only,
// when an arena made it). Null is ignored.
void ReleaseCounted(CSpawnable *pspawn);

// Whether pbasic is a spawnable that a factory made in an arena: its block
// belongs to the arena and never goes back to the heap one by one.
bool FArenaMade(const CBasic *pbasic);
