#pragma once

#include <cstdint>

class CBasic;
class CDrawList;

// An object that draws into the world's views at submission: it sits in one of the world's two
// render-client lists (pre-draw or main) and knows its slot there.
class CRenderClient
{
public:
    CRenderClient() = default;
    CRenderClient(const CRenderClient &) = delete;
    CRenderClient &operator=(const CRenderClient &) = delete;
    virtual ~CRenderClient() = default;

    virtual void Draw(CDrawList *pdl) = 0;
    // The object the client draws for; null for none.
    virtual CBasic *POwner() = 0;

    int32_t m_iSlot = -1;
};
