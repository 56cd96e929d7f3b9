#pragma once

#include "ne/core/ptrset.h"

#include <cstdint>

class CSo;
struct SSoData;
struct SStepSwapData;

// A swap-data request: asks that an object be drawn and animated from the step-swap definition
// of a swap id for as long as that definition is loaded. A request made while the definition
// is not loaded does nothing and is not remembered. Main thread.
struct SSwapRequest
{
    SSwapRequest() = default;
    SSwapRequest(const SSwapRequest &) = delete;
    SSwapRequest &operator=(const SSwapRequest &) = delete;
    // Leaves its definition's list, reverting its object first, and lets go of the object.
    ~SSwapRequest();

    // Holds the object weakly and takes the id, then registers.
    void Init(CSo *pso, uint64_t idSwap);
    // With the id's definition loaded and the object alive: joins the definition's list and
    // has the object rebuild with the request.
    void Register();

    const SSoData *m_pdata = nullptr; // the definition the object is rebuilt from while joined
    CPtrSet referrers;
    CSo *m_pso = nullptr; // weak
    uint64_t m_idSwap = ~0ull;
};

// The loaded definition registered under the request's swap id, or null.
SStepSwapData *PFindSwapData(const SSwapRequest *preq);

// The swap registry's side of the step-swap definition's load hooks: a loaded definition is
// entered under its swap id; an unloading one reverts every object using it, newest request
// first, and leaves the registry.
void RegisterSwapData(SStepSwapData *pdata);
void UnregisterSwapData(SStepSwapData *pdata);
// Requests listed under the id; 0 without an entry.
int CSwapRequestsOf(uint64_t idSwap);
