#include "ne/script/splicestruct.h"

#include "ne/core/ary.h"
#include "ne/script/splicetype.h"
#include "ne/script/variant.h"

namespace {

CAry<const SSpliceStructDesc *> &Registry()
{
    static CAry<const SSpliceStructDesc *> s_apdesc{MEMK_Ary};
    return s_apdesc;
}

} // namespace

bool FRegisterSpliceStruct(const SSpliceStructDesc *pdesc)
{
    if (!pdesc || PSpliceStructDescFromHash(pdesc->hashType))
        return false;
    Registry().Append(pdesc);
    return true;
}

void UnregisterSpliceStruct(const SSpliceStructDesc *pdesc)
{
    CAry<const SSpliceStructDesc *> &apdesc = Registry();
    for (int i = 0; i < apdesc.C(); ++i) {
        if (apdesc[i] == pdesc) {
            apdesc.RemoveAt(i);
            return;
        }
    }
}

const SSpliceStructDesc *PSpliceStructDescFromHash(uint64_t hashType)
{
    for (const SSpliceStructDesc *pdesc : Registry()) {
        if (pdesc->hashType == hashType)
            return pdesc;
    }
    return nullptr;
}

int SLayout::GetFieldOffset(const SSpliceStructDesc *pdesc, uint64_t hashField)
{
    if (!pdesc)
        return -1;
    int ib = 0;
    for (int i = 0; i < pdesc->cField; ++i) {
        const int32_t type = pdesc->afield[i].type;
        const int cbAlign = SpliceTypeAlign(type) > 0 ? SpliceTypeAlign(type) : 1;
        ib = (ib + cbAlign - 1) / cbAlign * cbAlign;
        if (pdesc->afield[i].hashName == hashField)
            return ib;
        ib += SpliceTypeSize(type);
    }
    return -1;
}
