#pragma once

#include "ne/script/variant.h"

#include <cstdint>

class CBasic;
class CSignalArgsThunk;

// The argument list handed to a signal's listeners, usually on the firing site's stack.
// Firing sites append objects with AppendObject and every other kind by constructing the
// value in args[count] and incrementing count; at most eight (no site appends a ninth).
// Main thread.
struct CSignalArgs
{
    static constexpr int s_cArgMax = 8;

    CSignalArgs() = default;
    CSignalArgs(const CSignalArgs &) = delete;
    CSignalArgs &operator=(const CSignalArgs &) = delete;
    // A list the firing site forgot to release still drops its references and detaches
    // its script wrapper.
    ~CSignalArgs() { Release(); }

    // Count 0, no wrapper; the values are left as they are.
    void Clear()
    {
        count = 0;
        thunk = nullptr;
    }
    // Appends the object (null allowed) as a value of class cid; refused past eight.
    void AppendObject(CBasic *pobj, int32_t cid);
    // Detaches the viewing wrapper, then releases the arguments in use.
    void Release();

    // The readers answer their default for an index outside [0, count).
    // The 32-bit payload of an int or enum argument, else 0.
    int32_t ArgInt(int i) const;
    // The float of a float (or Nil) argument, else 0.
    float ArgFloat(int i) const;
    // The id of an OID (or Nil) argument, else -1.
    uint64_t ArgOid(int i) const;
    // The object of a non-null object argument, else null.
    CBasic *ArgObject(int i) const;
    // As ArgObject, but only an object of the world-object family (class ids 2 to 450).
    CBasic *ArgLo(int i) const;
    // A bool (or Nil) argument whose payload is not zero.
    bool FArgIsSetBool(int i) const;
    // False only for a non-null object argument whose class does not derive from cid.
    bool FArgFitsClass(int i, int32_t cid) const;

    CVariant args[s_cArgMax];
    int32_t count = 0;                 // arguments in use, at most 8
    CSignalArgsThunk *thunk = nullptr; // the script wrapper viewing this list, or null

private:
    const CVariant *PArg(int i) const { return i >= 0 && i < count ? &args[i] : nullptr; }
};
