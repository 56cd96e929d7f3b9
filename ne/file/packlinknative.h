#pragma once

#include "ne/script/splicetype.h"

#include <cstdint>

class IAllocator;
struct SCallSite;
struct SCallSiteEntry;
struct SSpliceSignature;

// The opcodes of a global native call: bound directly, or through a call-site record.
constexpr uint8_t kopNativeCall = 30;
constexpr uint8_t kopNativeCallSite = 31;

// A call-site record for a call of name hash `hash` with the compiled arguments
// aarg[0..cArg) (offsets are recomputed): bound or not, the declared and the bound result
// types and the bound signature (null when unbound). Null when the call needs no
// conversion (nothing is kept); else the record, allocated from palloc, with its remap
// linked in place. Null too when palloc cannot give the room or cArg is above 32. A bound
// call whose supplied mask (grfSupplied, bit i for argument i) leaves out a required
// parameter keeps its record even when it needs no conversion, so that running it stops
// the thread instead of handing the native a zero.
SCallSite *BuildCallSite(uint64_t hash, bool fBound, splicetype typeDeclared, const SCallSiteEntry *aarg,
                         int32_t cArg, splicetype typeBound, const SSpliceSignature *psig, IAllocator *palloc,
                         uint32_t grfSupplied = ~0u);

// Links one call of a global native. pbInsn is the call instruction (opcode 30); its
// 8-aligned operand slot Q holds the supplied mask and Q + 8 the thunk slot. The native is
// found by a linear search of the table; its thunk goes into the thunk slot. A native with
// no entry, or whose body is not built yet (logged once per native), is unbound. When the
// call's declared result or arguments (name hashes, order, types) differ from the entry, or
// the call is unbound, the instruction becomes opcode 31 and Q the record's address, the
// record keeping the mask. A call site that cannot be checked (more than 32 arguments, a
// block above the largest a native needs, a supplied bit beyond its arguments) is never
// bound: it links as unknown. False only when no record could be allocated (the
// instruction is then left calling nothing).
bool PackLinkResolveNative(uint8_t *pbInsn, uint64_t hash, splicetype typeDeclared, const SCallSiteEntry *aarg,
                           int32_t cArg, IAllocator *palloc);
