// The natives of camera jolts and the member natives of jolt objects.

#include "ne/natives/nativeblock.h"
#include "ne/natives/nativebodies.h"
#include "ne/phys/joltobject.h"
#include "ne/script/listview.h"

namespace {

// A list left out counts as empty.
int CList(const SListView<float> *plg)
{
    return plg ? plg->m_c : 0;
}

const float *PList(const SListView<float> *plg)
{
    return plg ? plg->m_a : nullptr;
}

} // namespace

// The pan, tilt and roll amplitudes are the rotation about z, y and x.
int32_t NativeStartJolt(const CGlobalNativeCtx *, int32_t joltk, CXo *pxosource, const SVec4 &pos,
                        bool fcontinuous, float dt, float stranslatemax, float upan, float utilt, float uroll,
                        const SVec4 &lmattenuate, const SVec4 &lmgfreq)
{
    return CJoltObject::AddJoltOnObject(joltk, fcontinuous ? 1 : 0, pxosource, pos, dt, stranslatemax, upan,
                                        utilt, uroll, lmattenuate.x, lmattenuate.y, lmgfreq.x, lmgfreq.y);
}

int32_t NativeStartKeyedJolt(const CGlobalNativeCtx *, int32_t joltk, const SVec4 &vecTrans,
                             const SVec4 &vecRot, float dt, const SListView<float> *aryudt,
                             const SListView<float> *aryu, const SListView<float> *aryduin,
                             const SListView<float> *aryduout)
{
    return CJoltObject::AddEnvelopeJolt(joltk, vecTrans, vecRot, dt, PList(aryudt), CList(aryudt),
                                        PList(aryu), CList(aryu), PList(aryduin), CList(aryduin),
                                        PList(aryduout), CList(aryduout));
}

void NativeStopJolt(const CGlobalNativeCtx *, int32_t joltid)
{
    CJoltObject::StopJoltById(joltid);
}

void NativeClearAllJolts(const CGlobalNativeCtx *)
{
    CJoltObject::StopAllJolts();
}

// TRIGGER_JOLT (soowner: CSo, anidjolt: ANID, grfjoltp: FJOLTP = BlendUsingVelocity,
// ualpha: float = 1.0, dtfadein: float = 0.2, dtfadeout: float = 0.2) -> JOLTID: the result at
// 0, then the arguments at 8, 16, 24, 28, 32 and 36.
void JoltObjectTriggerJoltNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied)
{
    auto *pb = static_cast<uint8_t *>(pvArgs);
    if (!(grfSupplied & (1u << 2)))
        NativeBlock::Put<int32_t>(pb + 24, kgrfjoltpBlendUsingVelocity);
    if (!(grfSupplied & (1u << 3)))
        NativeBlock::Put<float>(pb + 28, 1.0f);
    if (!(grfSupplied & (1u << 4)))
        NativeBlock::Put<float>(pb + 32, 0.2f);
    if (!(grfSupplied & (1u << 5)))
        NativeBlock::Put<float>(pb + 36, 0.2f);
    const int32_t id = static_cast<CJoltObject *>(pbasic)->JoltTrigger(
        NativeBlock::Val<CSo *>(pb + 8), NativeBlock::Val<uint64_t>(pb + 16),
        NativeBlock::Val<int32_t>(pb + 24), NativeBlock::Val<float>(pb + 28),
        NativeBlock::Val<float>(pb + 32), NativeBlock::Val<float>(pb + 36));
    NativeBlock::Put<int32_t>(pb, id);
}
