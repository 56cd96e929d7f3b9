#include "ne/file/streamassetquery.h"
#include "ne/file/texturestreamprefetch.h"
#include "ne/natives/nativeblock.h"
#include "ne/natives/nativebodies.h"
#include "ne/object/so.h"
#include "ne/world/proxysite.h"

#include <cstdint>

// The natives of the streaming's script classes. Methods without a result take their first
// argument at 0; an optional argument left out counts as 0. Main thread.

namespace {

using NativeBlock::Put;
using NativeBlock::Val;

CStreamAssetQuery *PQuery(CBasic *pbasic)
{
    return static_cast<CStreamAssetQuery *>(pbasic);
}

template <class T> T ValIfSupplied(const uint8_t *pb, uint32_t grfSupplied, int iParam)
{
    return (grfSupplied >> iParam) & 1u ? Val<T>(pb) : T(0);
}

CSo *PSoArg(const uint8_t *pb)
{
    CLo *plo = PLoFromBasic(Val<CBasic *>(pb));
    return FIsSo(plo) ? static_cast<CSo *>(plo) : nullptr;
}

} // namespace

CStreamAssetQuery *NativeStreamAssetQueryNew(const CGlobalNativeCtx *)
{
    return new CStreamAssetQuery;
}

CFastDefragThunk *NativeFastDefragCreate(const CGlobalNativeCtx *)
{
    return new CFastDefragThunk;
}

CTextureStreamPrefetch *NativeTexPrefetchCreate(const CGlobalNativeCtx *, const SVec4 &pos, float fov,
                                                int32_t mode)
{
    return new CTextureStreamPrefetch(pos, fov, mode);
}

// ADD_OBJECT_AND_CHILDREN (obj: CSo at 0, fprefetch: bool at 8, skip: int at 12, level: int at 16)
void StreamAssetQueryAddObjectAndChildrenNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    PQuery(pbasic)->AddObjectAndChildren(PSoArg(pb), ValIfSupplied<uint8_t>(pb + 8, grfSupplied, 1),
                                         ValIfSupplied<int32_t>(pb + 12, grfSupplied, 2),
                                         ValIfSupplied<int32_t>(pb + 16, grfSupplied, 3));
}

// ADD_PHOTO_FOCUS_AND_CHILDREN (obj: CSo at 0)
void StreamAssetQueryAddPhotoFocusAndChildrenNative(CBasic *pbasic, void *pvArgs, uint32_t)
{
    PQuery(pbasic)->AddPhotoFocusAndChildren(PSoArg(static_cast<const uint8_t *>(pvArgs)));
}

// SPAWN_PREFETCH_OBJECT (spawner: CProxySite at 0, fprefetch: bool at 8, skip at 12, level at 16)
void StreamAssetQuerySpawnPrefetchObjectNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    const auto *pb = static_cast<const uint8_t *>(pvArgs);
    CLo *plo = PLoFromBasic(Val<CBasic *>(pb));
    CProxySiteBase *psite =
        plo && FClassIdIsA(plo->ClassId(), kcidProxySiteBase) ? static_cast<CProxySiteBase *>(plo) : nullptr;
    PQuery(pbasic)->SpawnPrefetchObject(psite, ValIfSupplied<uint8_t>(pb + 8, grfSupplied, 1),
                                        ValIfSupplied<uint32_t>(pb + 12, grfSupplied, 2),
                                        ValIfSupplied<int32_t>(pb + 16, grfSupplied, 3));
}

// CLEAR
void StreamAssetQueryClearNative(CBasic *pbasic, void *, uint32_t)
{
    PQuery(pbasic)->Clear();
}

// trigger
void StreamAssetQueryTriggerNative(CBasic *pbasic, void *, uint32_t)
{
    PQuery(pbasic)->Trigger();
}

// WAIT_UNTIL_SATISFIED
void StreamAssetQueryWaitUntilSatisfiedNative(CBasic *pbasic, void *, uint32_t)
{
    PQuery(pbasic)->WaitUntilSatisfied();
}
