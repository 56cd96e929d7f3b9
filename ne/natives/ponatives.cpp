#include "ne/core/ary.h"
#include "ne/input/joy.h"
#include "ne/natives/nativeblock.h"
#include "ne/script/splicelist.h"
#include "ne/world/po.h"

#include <cstdint>
#include <cstring>

// The natives of CPo. Main thread.

namespace {

using NativeBlock::Val;

// The enum values of a script list as plain ints; an absent list gives none.
void GetEnumValues(const CSpliceList *plist, CAry<int32_t> *paryn)
{
    if (!plist)
        return;
    const int cb = VarkSize(plist->kind);
    for (int i = 0; i < plist->count; ++i) {
        int64_t n = 0;
        std::memcpy(&n, plist->PvAt(i), cb <= int(sizeof(n)) ? size_t(cb) : sizeof(n));
        paryn->Append(int32_t(n));
    }
}

} // namespace

// CREATE_JOYSTICK (joypri at 8, lbtnk: list of button kinds at 16, labscapk: list of button
// kinds at 24) -> CJoy at 0, nil when the consumer pool is exhausted.
void PoCreateJoystickNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    CAry<int32_t> arybtnk{MEMK_Ary};
    CAry<int32_t> aryabscapk{MEMK_Ary};
    GetEnumValues(Val<const CSpliceList *>(pb + 16), &arybtnk);
    GetEnumValues(Val<const CSpliceList *>(pb + 24), &aryabscapk);
    CJoy *pjoy = static_cast<CPo *>(pbasic)->PJoyNewWithMask(Val<int32_t>(pb + 8), arybtnk.begin(), arybtnk.C(),
                                                             aryabscapk.begin(), aryabscapk.C());
    NativeBlock::StoreObjectCounted(pb, pjoy);
}
