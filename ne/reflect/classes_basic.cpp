// The engine object classes whose owners are not built yet, generated from
// the class rows as classes of their parent: each answers its own record, id
// and reference policy, has its factory and destroy function, and holds the
// fields its constructor gives values, with those values.
// A class's owner replaces its row's STUB with OWNED and defines the class;
// the stubs below an owned class then need the owner's header here.

#include "ne/aijob/aijob.h"
#include "ne/anim/animation.h"
#include "ne/character/step.h"
#include "ne/damage/blackboard.h"
#include "ne/mission/herodestination.h"
#include "ne/mission/task.h"
#include "ne/object/dict.h"
#include "ne/object/encounter.h"
#include "ne/object/so.h"
#include "ne/object/triggerable.h"
#include "ne/object/volume.h"
#include "ne/object/volumebutton.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/ctorlayout.h"
#include "ne/script/basic.h"
#include "ne/story/rostercomponent.h"
#include "ne/ui/ui.h"
#include "ne/world/loary.h"
#include "ne/world/po.h"
#include "ne/world/shape.h"

#define QM_IDENTITY_0(cid, fWeak)
#define QM_IDENTITY_1(cid, fWeak)                                                                            \
    QM_CLASS_IDENTITY(cid)                                                                                   \
    bool FWeakRefs() const override                                                                          \
    {                                                                                                        \
        return fWeak;                                                                                        \
    }

#define QM_FACTORY_0(cid, Name)
#define QM_FACTORY_1(cid, Name)                                                                              \
    void *PvCreate##Name(void *pvArena)                                                                      \
    {                                                                                                        \
        return PvCreateBasic<stub::Name>(pvArena);                                                           \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DeleteVirtualObject(pv);                                                                             \
    }

#define QM_STUB_OWNED(cid, Name, Parent, fCreate, fVtable, fWeak)
#define QM_STUB_STUB(cid, Name, Parent, fCreate, fVtable, fWeak)                                             \
    namespace stub {                                                                                         \
    class Name : public Parent                                                                               \
    {                                                                                                        \
    public:                                                                                                  \
        Name() { ApplyCtorValues(cid, m_ctorf.Pb()); }                                                       \
        ~Name() override { ReleaseCtorValues(cid, m_ctorf.Pb()); }                                           \
        QM_CLASS_CAT(QM_IDENTITY_, fVtable)                                                                  \
        (cid, fWeak)                                                                                         \
                                                                                                             \
            private : [[no_unique_address]] SCtorFields<kcbCtorOwn<cid>, cid> m_ctorf;                       \
    };                                                                                                       \
    }                                                                                                        \
    extern const uint32_t g_cb##Name = sizeof(stub::Name);                                                   \
    QM_CLASS_CAT(QM_FACTORY_, fCreate)(cid, Name)

// The AI component is made for its owning character, from the global heap.
#define QM_STUB_STUB_OWNER(cid, Name, Parent, fCreate, fVtable, fWeak)                                       \
    namespace stub {                                                                                         \
    class Name : public Parent                                                                               \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Name(void *pvOwner) : m_pvOwner(pvOwner) {}                                                 \
        QM_CLASS_CAT(QM_IDENTITY_, fVtable)(cid, fWeak) void *m_pvOwner;                                     \
    };                                                                                                       \
    }                                                                                                        \
    extern const uint32_t g_cb##Name = sizeof(stub::Name);                                                   \
    void *PvCreate##Name(void *pvOwner)                                                                      \
    {                                                                                                        \
        return new stub::Name(pvOwner);                                                                      \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DeleteVirtualObject(pv);                                                                             \
    }

#define CLASS(cid, cidParent, cidLast, Name, Parent, Tag, Home, fCreate, fVtable, fWeak, fA, fB)             \
    QM_CLASS_CAT(QM_STUB_, Home)(cid, Name, Parent, fCreate, fVtable, fWeak)
#include "ne/reflect/data/classes_basic.inc"
#undef CLASS
