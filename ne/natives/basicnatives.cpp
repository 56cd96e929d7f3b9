#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstdint>
#include <cstring>

// The member natives of CBasic. Their records name them; the argument block
// holds the result at 0, then the parameters at their aligned offsets.

// IS_DERIVED_FROM (foo: CID) -> bool: the bool result at 0, the class id at 4.
void IsDerivedFromNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    constexpr int32_t kibFoo = 4;
    int32_t cidBase;
    std::memcpy(&cidBase, static_cast<char *>(pvArgs) + kibFoo, sizeof(cidBase));
    bool f = FClassIdIsA(pbasic->ClassId(), cidBase);
    std::memcpy(pvArgs, &f, sizeof(f));
}

void FireTriggerEventNative(CBasic *pbasic, void *, uint32_t)
{
    pbasic->Trigger();
}

void FireUntriggerEventNative(CBasic *pbasic, void *, uint32_t)
{
    pbasic->Untrigger();
}
