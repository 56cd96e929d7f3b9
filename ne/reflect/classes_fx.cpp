// The effect classes whose owners are not built yet, generated from the class
// rows as empty classes of their parent: each answers its own record and id
// and has its factory and destroy function. A class's owner replaces its
// row's STUB with OWNED and defines the class.

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/render/fx.h"
#include "ne/render/fxcharacter.h"
#include "ne/render/fxdeferred.h"
#include "ne/render/fxobjectvariants.h"

#define QM_IDENTITY_0(cid)
#define QM_IDENTITY_1(cid) QM_CLASS_IDENTITY(cid)

#define QM_FACTORY_0(cid, Name)
#define QM_FACTORY_1(cid, Name)                                                                              \
    void *PvCreate##Name(void *)                                                                             \
    {                                                                                                        \
        return PvCreateFx<stub::Name>();                                                                     \
    }                                                                                                        \
    void Destroy##Name(void *pv)                                                                             \
    {                                                                                                        \
        DeleteFxObject(pv);                                                                                  \
    }

#define QM_STUB_OWNED(cid, Name, Parent, fCreate, fVtable)
#define QM_STUB_STUB(cid, Name, Parent, fCreate, fVtable)                                                    \
    namespace stub {                                                                                         \
    class Name : public Parent                                                                               \
    {                                                                                                        \
    public:                                                                                                  \
        QM_CLASS_CAT(QM_IDENTITY_, fVtable)(cid)                                                             \
    };                                                                                                       \
    }                                                                                                        \
    extern const uint32_t g_cb##Name = sizeof(stub::Name);                                                   \
    QM_CLASS_CAT(QM_FACTORY_, fCreate)(cid, Name)

#define CLASS(cid, cidParent, cidLast, Name, Parent, Tag, Home, fCreate, fVtable, fWeak, fA, fB)             \
    QM_CLASS_CAT(QM_STUB_, Home)(cid, Name, Parent, fCreate, fVtable)
#include "ne/reflect/data/classes_fx.inc"
#undef CLASS
