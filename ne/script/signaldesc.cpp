#include "ne/script/signaldesc.h"

#include "ne/core/hashname.h"
#include "ne/script/signalhub.h"
#include "ne/script/splicetype.h"

#include <iterator>

namespace {

struct SArgSource
{
    const char *pszName; // null past the last argument
    int32_t type;
};

struct SDescSource
{
    uint32_t flags;
    SArgSource aarg[SSignalDesc::s_cArgMax];
};

constexpr int32_t OBJ(int32_t cid)
{
    return kSpliceTypeObjectBit | cid;
}

constexpr int32_t ENUMT(int32_t iEnum)
{
    return kSpliceTypeEnumBit | iEnum;
}

constexpr int32_t kSpliceTypePoint = 4;

#define SIGNAL_DESC(n, Name, flags, ...) {flags, __VA_ARGS__},
constexpr SDescSource kadescsrc[] = {
#include "ne/script/data/signaldescs.inc"
};
#undef SIGNAL_DESC
static_assert(std::size(kadescsrc) == kcSignal, "one row per signal number");

struct STable
{
    SSignalDesc adesc[kcSignal];

    STable()
    {
        for (int n = 0; n < kcSignal; ++n) {
            SSignalDesc &desc = adesc[n];
            desc = SSignalDesc{};
            desc.flags = kadescsrc[n].flags;
            for (const SArgSource &arg : kadescsrc[n].aarg) {
                if (!arg.pszName)
                    break;
                desc.ahashArg[desc.cArg] = uint64_t(HashName(arg.pszName));
                desc.atypeArg[desc.cArg] = arg.type;
                ++desc.cArg;
            }
        }
    }
};

} // namespace

const SSignalDesc *PSignalDesc(int32_t signalNumber)
{
    static const STable s_table;
    if (signalNumber < 0 || signalNumber >= kcSignal)
        return nullptr;
    return &s_table.adesc[signalNumber];
}
