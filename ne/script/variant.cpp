#include "ne/script/variant.h"

#include "ne/core/frameclock.h"

#include <bit>
#include <cstdint>

namespace {

// The kinds whose 32-bit payload is their number.
bool FIsIntKind(int32_t type)
{
    return FIsEnumType(type) || type == kSpliceTypeBool || type == kSpliceTypeInt || type == kSpliceTypeCid ||
           type == kSpliceTypeUserEnum;
}

// Truncates toward zero; out-of-range values saturate and NaN gives 0 rather than leaving
// the conversion undefined.
int32_t TruncToInt(float r)
{
    if (!(r == r))
        return 0;
    if (r >= 2147483648.0f)
        return INT32_MAX;
    if (r <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(r);
}

float SecondsOfTicks(uint64_t payload)
{
    return float(double(int32_t(uint32_t(payload))) * (1.0 / TICKS_PER_SECOND));
}

} // namespace

void CVariant::AssignBool(uint32_t f)
{
    type = kSpliceTypeBool;
    payload = uint8_t(f);
}

void CVariant::AssignInt(int32_t n)
{
    type = kSpliceTypeInt;
    payload = uint32_t(n);
}

void CVariant::AssignFloat(float r)
{
    type = kSpliceTypeFloat;
    payload = std::bit_cast<uint32_t>(r);
}

void CVariant::AssignSysTime(int32_t tick)
{
    type = kSpliceTypeSysTime;
    payload = uint32_t(tick);
}

void CVariant::AssignOid(uint64_t oid)
{
    type = kSpliceTypeOid;
    payload = oid;
}

void CVariant::AssignEnum(int32_t iEnum, int32_t value)
{
    type = kSpliceTypeEnumBit | iEnum;
    payload = uint32_t(value);
}

void CVariant::Assign(const CVariant &var)
{
    type = var.type;
    payload = var.payload;
}

int32_t CVariant::GetInt() const
{
    if (FIsIntKind(type))
        return int32_t(uint32_t(payload));
    if (type == kSpliceTypeFloat)
        return TruncToInt(std::bit_cast<float>(uint32_t(payload)));
    if (type == kSpliceTypeSysTime)
        return TruncToInt(SecondsOfTicks(payload));
    return 0;
}

float CVariant::GetFloat() const
{
    if (type == kSpliceTypeFloat)
        return std::bit_cast<float>(uint32_t(payload));
    if (type == kSpliceTypeSysTime)
        return SecondsOfTicks(payload);
    if (FIsIntKind(type))
        return float(int32_t(uint32_t(payload)));
    return 0.0f;
}
