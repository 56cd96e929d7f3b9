#include "ne/reflect/classname.h"

#include "ne/core/str.h"
#include "ne/reflect/classrec.h"

namespace {

constexpr const char *kpszNil = "Nil";

const char *const s_apszClassName[kcClassRecord] = {
#define CLASS(cid, cidParent, cidLast, Name, Parent, Tag, Home, fCreate, fVtable, fWeak, fA, fB) #Name,
#include "ne/reflect/data/classes_basic.inc"
#include "ne/reflect/data/classes_data.inc"
#include "ne/reflect/data/classes_fx.inc"
#undef CLASS
};

const char *const s_apszClassTag[kcClassRecord] = {
#define CLASS(cid, cidParent, cidLast, Name, Parent, Tag, Home, fCreate, fVtable, fWeak, fA, fB) Tag,
#include "ne/reflect/data/classes_basic.inc"
#include "ne/reflect/data/classes_data.inc"
#include "ne/reflect/data/classes_fx.inc"
#undef CLASS
};

} // namespace

const char *PszClassNameFromClassId(int32_t cid)
{
    return cid >= 0 && cid < kcClassRecord ? s_apszClassName[cid] : kpszNil;
}

const char *PszTagFromClassId(int32_t cid)
{
    return cid >= 0 && cid < kcClassRecord ? s_apszClassTag[cid] : kpszNil;
}

int32_t ClassIdFromName(const char *pszName)
{
    if (!pszName)
        return kcidNil;
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        if (CompareSzNoCase(pszName, s_apszClassTag[cid]) == 0 ||
            CompareSzNoCase(pszName, s_apszClassName[cid]) == 0)
            return cid;
    }
    return kcidNil;
}
