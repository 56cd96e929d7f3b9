#pragma once

#include "ne/script/splicethread.h"

#include <cstdint>

class CBasic;

// The engine-to-script callbacks: callback i has a fixed name and argument list; when the
// object's script defines a Proc of that name, a script thread runs it. Main thread.

constexpr int kcSpliceCallback = 198;

struct SSpliceCallbackEntry
{
    uint64_t hashName;
    uint64_t argInfo; // handed to the call; 0 in every entry
    const SSpliceSignature *psig;
    const char *pszName;
};

// A descriptor of a script function that is not in the table.
using SSpliceFunctionDesc = SSpliceCallbackEntry;

// The table, built on first use from its source data; null for a number outside it.
const SSpliceCallbackEntry *PSpliceCallbackEntry(int32_t i);

bool FHasSpliceCallback(CBasic *pobj, int32_t i);
// Runs callback i on a new thread whose self is the object, with arguments unpacked by the
// callback's signature (call mode as for CSpliceThread::BeginCall). Answers the thread when
// it waits, null when it finished or the object's script lacks the callback. A class that
// answers callbacks through a host function (see SpliceClass) is called instead when its
// script has no such Proc.
CSpliceThread *PRunSpliceCallback(CBasic *pobj, int32_t i, int mode = 2, const void *const *apvArg = nullptr,
                                  void *pvResult = nullptr);
void RunSpliceCallback(CBasic *pobj, int32_t i, int mode = 2, const void *const *apvArg = nullptr,
                       void *pvResult = nullptr);
CSpliceThread *PRunSpliceFunctionDesc(CBasic *pobj, const SSpliceFunctionDesc &desc, int mode,
                                      const void *const *apvArg, void *pvResult);
// Runs a Proc without arguments on a new thread whose self is pobj, now.
const uint8_t *RunSpliceFunction(CBasic *pobj, const CLambda &lam);
