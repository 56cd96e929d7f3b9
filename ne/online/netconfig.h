#pragma once

#include "ne/core/ary.h"
#include "ne/core/hashmap.h"
#include "ne/script/variant.h"

#include <cstdint>
#include <vector>

// The sources of server-tunable values.
enum cfgdk : int32_t
{
    CFGDK_Latest = 0, // this build's current configuration
    CFGDK_Shared = 1, // the configuration of the co-op session's host
    CFGDK_Max = 2,
};

// One parsed configuration: the values by 64-bit key hash. Main thread.
struct SOnlineConfigData
{
    SOnlineConfigData() = default;
    SOnlineConfigData(const SOnlineConfigData &) = delete;
    SOnlineConfigData &operator=(const SOnlineConfigData &) = delete;

    // Null when the key has no value.
    const CVariant *PValue(uint64_t key) const;
    // Enters or replaces the key's value.
    void StoreValue(uint64_t key, const CVariant &var);

    bool loaded = false;   // the data came from a successful parse
    uint64_t loadTime = 0; // microseconds of wall time when parsed or last confirmed
    CHashMap values;       // key -> index into aryValue, bucket by the folded key
    std::vector<CVariant> aryValue;
};

// The store that every component reads its server-tunable values from, with a default of
// its own for every key, so that a missing key, an absent server or an offline player all
// give the built-in behaviour. Readers run on the main thread without a lock.
class CNetConfigManager
{
public:
    struct SSource
    {
        SOnlineConfigData data;
    };

    // Start-up phase 2, after the HTTP client is open.
    void Init();
    // Once per frame on the main thread, after the controller poll.
    void Refresh();

    // Writes the source's value under the key into *pvarOut, or the default when the source
    // has none (or the source index is not a cfgdk value), and returns *pvarOut.
    CVariant &GetValue(int32_t source, uint64_t key, const CVariant &varDefault, CVariant *pvarOut) const;
    // A switch: a stored enum value is on when it is 2 or 3, any other stored value when it
    // is not zero; without a value the default state decides the same way as an enum.
    bool FIsEnabled(int32_t source, uint64_t key, int32_t stateDefault) const;

    SSource m_asource[CFGDK_Max];

private:
    // Null when the source has no value under the key or is not a cfgdk value.
    const CVariant *PValue(int32_t source, uint64_t key) const;
};

CNetConfigManager *PNetConfigManager();
