#pragma once

#include "ne/script/splicetype.h"

#include <cstdint>

// Retain, release and assignment of script values of the reference kinds, by kind, at the
// address of the stored value: a dynamic value's record, a Proc's 24-byte record (its
// environment counted), a struct's or list's record pointer, an object pointer (a weakly
// referenced class registers the slot's own address in the object's back-pointer set, any
// other object is counted) or a string handle. A kind that holds no reference is a script
// error and leaves the slot alone. Main thread; string counts are atomic.
namespace ScriptValue {

void Retain(void *pslot, vark vk);
// Drops the reference; a string slot is left holding the static empty string, a dynamic
// value is left void.
void Release(void *pslot, vark vk);
// Retains the source, releases the destination's old value, stores; a weak object is
// registered on the destination slot after it is stored.
void Assign(void *pslotDst, const void *pslotSrc, vark vk);

} // namespace ScriptValue
