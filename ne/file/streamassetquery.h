#pragma once

#include "ne/script/basic.h"
#include "ne/script/splicewaitable.h"

#include <cstdint>
#include <vector>

class CStreamAssetQuery;

// The query's waitable: done when the query is not triggered or is satisfied.
class CStreamAssetQueryWaitable : public CSpliceWaitable
{
public:
    bool FPoll() override;
    CStreamAssetQuery *m_pquery = nullptr;
};

// A set of textures and meshes that scripts want resident: filled, triggered, and waited on
// until the streaming jobs find every one of them at its level. Main thread.
class CStreamAssetQuery : public CBasic
{
public:
    CStreamAssetQuery();
    ~CStreamAssetQuery() override;

    // "trigger": nothing when already triggered or already satisfied; else enters the
    // manager's active queries, which hold a reference.
    void Trigger() override;
    // "CLEAR": nothing while triggered.
    void Clear();
    // "IS_SATISFIED".
    bool FSatisfied() const { return m_fTexturesSatisfied && m_fMeshesSatisfied; }
    // "WAIT_UNTIL_SATISFIED": the running script thread waits unless the poll says done.
    void WaitUntilSatisfied();
    // The textures and meshes of an added object: each not yet at the level clears its byte.
    void AddIndexes(const std::vector<uint16_t> &aitex, int32_t skip, const std::vector<uint16_t> &aimesh,
                    int32_t level);

    CStreamAssetQueryWaitable m_waitable;
    uint8_t m_fTriggered = 0;
    uint8_t m_fTexturesSatisfied = 1;
    uint8_t m_fMeshesSatisfied = 1;
    std::vector<uint16_t> m_aitex;
    std::vector<uint16_t> m_aimesh;
};
