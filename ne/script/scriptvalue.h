#pragma once

#include <cstdint>

// Value kinds whose 8-byte slot holds a reference.
constexpr int32_t kvarkOft = 21;    // a COft record, counted
constexpr int32_t kvarkProc = 23;   // a script environment, counted
constexpr int32_t kvarkObject = 26; // an engine object: weak or counted by its class
constexpr int32_t kvarkVariantRef = 22;
constexpr int32_t kvarkString = 27; // a string block: atomic count, a pending owner claimed

// Retain, release and assignment of reference-holding script slots. An
// object slot of a weakly referenced class registers the slot's own
// address in the object's back-pointer set; any other object is counted.
// Kinds whose records are not built are refused with a log line and leave
// the slot alone. Main thread.
namespace ScriptValue {

void Retain(uint64_t *pslot, int32_t vark);
void Release(uint64_t *pslot, int32_t vark);
// Retains the source, releases the destination's old value, stores; a weak
// object is registered on the destination slot after it is stored.
void Assign(uint64_t *pslotDst, const uint64_t *pslotSrc, int32_t vark);

} // namespace ScriptValue
