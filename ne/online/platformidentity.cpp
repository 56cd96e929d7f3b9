#include "ne/online/platformidentity.h"

#include <cstring>

SPlatformId g_localPlatformIdentity = {};

SPlatformId SPlatformId::None()
{
    SPlatformId id = {};
    id.platk = kplatkUnset;
    return id;
}

uint64_t SPlatformId::IdValue() const
{
    uint64_t value;
    std::memcpy(&value, abAccountId, sizeof(value));
    return value;
}

SSessionMember SSessionMember::None()
{
    SSessionMember member = {};
    member.id = SPlatformId::None();
    return member;
}

bool FEqualPlatformId(const SPlatformId &a, const SPlatformId &b)
{
    if (a.platk != b.platk)
        return false;
    if (a.platk == kplatkStorefront2)
        return std::strncmp(reinterpret_cast<const char *>(a.abAccountId),
                            reinterpret_cast<const char *>(b.abAccountId), kcbAccountId) == 0;
    return a.IdValue() == b.IdValue();
}

bool FEqualSessionMember(const SSessionMember &a, const SSessionMember &b)
{
    return a.accountId == b.accountId && FEqualPlatformId(a.id, b.id);
}
