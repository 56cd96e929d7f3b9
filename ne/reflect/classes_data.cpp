// The data classes whose owners are not built yet, generated from the class
// rows as records of their parent with their factory and destroy function,
// holding the fields their constructor gives values, with those values. A
// class's owner replaces its row's STUB with OWNED.

#include "ne/anim/animation.h"
#include "ne/anim/animswitchdata.h"
#include "ne/btree/behaviornodedata.h"
#include "ne/btree/stunanimationmapdata.h"
#include "ne/character/stepdata.h"
#include "ne/gadget/gadgetdata.h"
#include "ne/mission/herodestination.h"
#include "ne/object/flavordata.h"
#include "ne/object/lodata.h"
#include "ne/object/sodata.h"
#include "ne/object/triggerable.h"
#include "ne/object/xodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/ctorlayout.h"
#include "ne/reflect/loadable.h"
#include "ne/ui/tbdbdata.h"
#include "ne/world/loary.h"
#include "ne/world/shape.h"

#define QM_FACTORY_0(cid, Name)
#define QM_FACTORY_1(cid, Name)                                                                              \
    void *PvCreate##Name(void *)                                                                             \
    {                                                                                                        \
        return PvCreateData<stub::Name>(cid);                                                                \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DestroyData<stub::Name>(pv);                                                                         \
    }

#define QM_STUB_OWNED(cid, Name, Parent, fCreate)
#define QM_STUB_STUB(cid, Name, Parent, fCreate)                                                             \
    namespace stub {                                                                                         \
    struct Name : Parent                                                                                     \
    {                                                                                                        \
        Name() { ApplyCtorValues(cid, m_ctorf.Pb()); }                                                       \
        ~Name() { ReleaseCtorValues(cid, m_ctorf.Pb()); }                                                    \
        [[no_unique_address]] SCtorFields<kcbCtorOwn<cid>, cid> m_ctorf;                                     \
    };                                                                                                       \
    }                                                                                                        \
    extern const uint32_t g_cb##Name = sizeof(stub::Name);                                                   \
    QM_CLASS_CAT(QM_FACTORY_, fCreate)(cid, Name)

#define CLASS(cid, cidParent, cidLast, Name, Parent, Tag, Home, fCreate, fVtable, fWeak, fA, fB)             \
    QM_CLASS_CAT(QM_STUB_, Home)(cid, Name, Parent, fCreate)
#include "ne/reflect/data/classes_data.inc"
#undef CLASS
