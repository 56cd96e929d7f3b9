#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CDrawHook;
using CDrawHookAry = CAry<CDrawHook *>;

// The render hooks through which the render front end asks objects to submit their draws, one
// table per kind: model, alternate model and parts. Unregistering leaves a null entry; the
// front end closes the gaps when it visits a table and tells the moved hooks their new index.
extern CDrawHookAry g_apDrawHookModel;
extern CDrawHookAry g_apDrawHookModelAlt;
extern CDrawHookAry g_apDrawHookParts;

// A render hook: registered in one table at a time, by index.
class CDrawHook
{
public:
    CDrawHook() = default;
    virtual ~CDrawHook() { Unregister(); }
    CDrawHook(const CDrawHook &) = delete;
    CDrawHook &operator=(const CDrawHook &) = delete;

    virtual void Submit(void *pctx) = 0;

    // Appended to the table unless already registered.
    void Register(CDrawHookAry *pary);
    void Unregister();
    bool FRegistered() const { return m_index >= 0; }

    int32_t m_index = -1;
    CDrawHookAry *m_pary = nullptr;
};
