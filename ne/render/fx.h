#pragma once

#include <cstdint>

struct SClassRecord;

// Root of the effect classes (class ids 1230..1351): an effect object binds
// one technique of a compiled effect to the code that draws it. Not an
// engine object; it answers its class from its own virtual table. So far
// only its identity. Render thread of its owner.
class CFx
{
public:
    CFx() = default;
    CFx(const CFx &) = delete;
    CFx &operator=(const CFx &) = delete;
    virtual ~CFx() = default;

    virtual const SClassRecord *PDescriptor() const;
    virtual int32_t ClassId() const;
};

// The destroy function of every effect class: the object's deleting
// destructor. Null does nothing.
void DeleteFxObject(void *pv);
