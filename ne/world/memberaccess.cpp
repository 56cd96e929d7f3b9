#include "ne/world/memberaccess.h"

#include "ne/anim/scripterror.h"
#include "ne/script/listview.h"
#include "ne/script/splicelist.h"
#include "ne/symbols/memberfn.h"

#include <cstring>

namespace {

constexpr int kcbMatrix = 64;

// The bytes a kind occupies in a script slot when it is not a list or a string; 0 for the
// kinds no accessor can trade.
int CbScriptForm(vark vk)
{
    switch (vk) {
    case kVarkBool:
        return 1;
    case kVarkInt:
    case kVarkFloat:
    case kVarkCid:
    case kVarkEnum:
    case kVarkRgba:
    case kVarkSysTime:
        return 4;
    case kVarkOid:
    case kVarkTbid:
    case kVarkAnid:
    case kVarkStruct:
    case kVarkObject:
        return 8;
    case kVarkPoint:
    case kVarkVector:
    case kVarkClq:
    case kVarkLm:
    case kVarkSmp:
    case kVarkSmpa:
    case kVarkMapRange:
        return 16;
    case kVarkMatrix:
        return kcbMatrix;
    default:
        return 0;
    }
}

} // namespace

bool ReadMemberByVark(void *pvObject, const SMemberFn &mfnGet, vark vk, void *pvOut)
{
    if (vk != kVarkList && vk != kVarkString && CbScriptForm(vk) == 0) {
        RaiseScriptError(kScriptErrorNoRef);
        return false;
    }
    alignas(16) uint8_t ab[kcbMatrix] = {};
    mfnGet.Call(pvObject, ab, 0);
    if (vk == kVarkList) {
        CSpliceList *plist = nullptr;
        std::memcpy(&plist, ab, sizeof(plist));
        if (!plist)
            plist = PSpliceListNewOfKind(0);
        std::memcpy(pvOut, &plist, sizeof(plist));
        return true;
    }
    std::memcpy(pvOut, ab, size_t(vk == kVarkString ? sizeof(void *) : size_t(CbScriptForm(vk))));
    return true;
}

bool WriteMemberByVark(void *pvObject, const SMemberFn &mfnSet, vark vk, const void *pvValue)
{
    switch (vk) {
    case kVarkNull:
    case kVarkMethod:
    case kVarkOft:
    case kVarkProc:
        RaiseScriptError(kScriptErrorNoRef);
        return false;
    case kVarkMatrix: {
        float ar[16];
        std::memcpy(ar, pvValue, sizeof(ar));
        for (int iRow = 0; iRow < 4; ++iRow)
            ar[iRow * 4 + 3] = iRow == 3 ? 1.0f : 0.0f;
        mfnSet.Call(pvObject, ar, 1);
        return true;
    }
    case kVarkList: {
        const CSpliceList *plist = nullptr;
        std::memcpy(&plist, pvValue, sizeof(plist));
        SListView<uint8_t> view;
        if (plist) {
            view.m_a = static_cast<const uint8_t *>(plist->data);
            view.m_c = plist->count;
        }
        mfnSet.Call(pvObject, &view, 1);
        return true;
    }
    default:
        mfnSet.Call(pvObject, const_cast<void *>(pvValue), 1);
        return true;
    }
}
