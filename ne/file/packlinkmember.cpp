#include "ne/file/packlinkmember.h"

#include "ne/reflect/classrec.h"
#include "ne/symbols/builtinsymbol.h"

SSymbolBinding PackLinkBindMember(int32_t cid, uint64_t hash, symacck acck, int32_t typeExpected)
{
    if (cid < 0 || cid >= kcClassRecord)
        return {};
    return BindSymbolAccess(PBuiltinSymbolFind(cid, hash, kgrfScopeLink), acck, typeExpected);
}
