// The break natives of solid objects and breakables. Each block holds the parameters at their
// aligned offsets; a parameter left out takes its default (part name nil, no keys, not silent,
// state nil). Main thread.

#include "ne/natives/nativeblock.h"
#include "ne/object/so.h"
#include "ne/phys/breakable.h"

#include <cstdint>
#include <vector>

namespace {

using NativeBlock::Val;

constexpr uint64_t koidNil = ~0ull;
constexpr uint64_t khashStateReset = 0x4d320e6d364aaf64;
constexpr uint64_t khashStateFinal = 0xb6f9e4e5cd8b1b48;

template <class T> T ArgOr(const uint8_t *pb, uint32_t grfSupplied, int iArg, T tDefault)
{
    return grfSupplied & (1u << iArg) ? Val<T>(pb) : tDefault;
}

std::vector<uint64_t> KeysOf(const uint8_t *pb, uint32_t grfSupplied, int iArg)
{
    if (!(grfSupplied & (1u << iArg)))
        return {};
    const SListView<uint64_t> view = NativeBlock::List<uint64_t>(pb);
    return std::vector<uint64_t>(view.begin(), view.end());
}

// Break and DEMOLISH (sequence: OID at 0, keys: list<OID> at 8, silent: bool at 16)
template <void (CSo::*pfnEvent)(uint64_t, const uint64_t *, int32_t, uint8_t)>
void BreakEventNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    const std::vector<uint64_t> ahashKey = KeysOf(pb + 8, grfSupplied, 1);
    (static_cast<CSo *>(pbasic)->*pfnEvent)(ArgOr<uint64_t>(pb, grfSupplied, 0, koidNil), ahashKey.data(),
                                            int32_t(ahashKey.size()), ArgOr<bool>(pb + 16, grfSupplied, 2, false));
}

} // namespace

void SoBreakNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    BreakEventNative<&CSo::TriggerBreakEvent>(pbasic, pvArgs, grfSupplied);
}

void SoDemolishNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    BreakEventNative<&CSo::TriggerBreakEventSecondary>(pbasic, pvArgs, grfSupplied);
}

// BREAK_TO_NAMED_STATE (sequence: OID at 0, state: OID at 8, silent: bool at 16)
void SoBreakToNamedStateNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    static_cast<CSo *>(pbasic)->BreakToNamedState(ArgOr<uint64_t>(pb, grfSupplied, 0, koidNil),
                                                  ArgOr<uint64_t>(pb + 8, grfSupplied, 1, koidNil),
                                                  ArgOr<bool>(pb + 16, grfSupplied, 2, false));
}

// CANCEL_SEQUENCE (sequence: OID at 0)
void SoCancelSequenceNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    static_cast<CSo *>(pbasic)->CancelSequence(Val<uint64_t>(static_cast<const uint8_t *>(pvArgs)));
}

// MAP_SEQUENCE_TO_TASK (part names: list<OID> at 0, then four OIDs at 8, 16, 24 and 32: the first
// nil by default, the next two the reset state, the last the final state)
void BreakableMapSequenceToTaskNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    const std::vector<uint64_t> ahash = KeysOf(pb, grfSupplied, 0);
    static_cast<CSo *>(pbasic)->MapSequenceToTask(
        ahash.data(), int32_t(ahash.size()), ArgOr<uint64_t>(pb + 8, grfSupplied, 1, koidNil),
        ArgOr<uint64_t>(pb + 16, grfSupplied, 2, khashStateReset), ArgOr<uint64_t>(pb + 24, grfSupplied, 3, khashStateReset),
        ArgOr<uint64_t>(pb + 32, grfSupplied, 4, khashStateFinal));
}
