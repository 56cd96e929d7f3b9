#include "ne/anim/scripterror.h"
#include "ne/core/frameclock.h"
#include "ne/core/str.h"
#include "ne/object/lo.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/materialise.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/slotheaps.h"
#include "ne/script/spliceenv.h"
#include "ne/script/splicelist.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicethread.h"
#include "ne/script/variant.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kdSecondsPerTick = 0.0006944444444444445;
constexpr uint32_t kcbStackFirst = 256;
constexpr const char *kpszDebugText = "[!(DEBUG || NORMAL)]";
// The class ids of world objects.
constexpr int32_t kcidWorldFirst = 2;
constexpr int32_t kcidWorldLast = 450;

int32_t ClampToInt(double d)
{
    if (!(d == d))
        return 0;
    d = std::trunc(d);
    return d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : int32_t(d);
}

const uint8_t *PbBranch(const uint8_t *pw)
{
    const int16_t d = ReadAt<int16_t>(pw + 2);
    return pw + (d / 4) * 4;
}

// Four lanes, and sixteen for a matrix.
struct SVec
{
    float a[4];
};

SVec Vec(const uint8_t *pb)
{
    return ReadAt<SVec>(pb);
}

float LaneMax(float rLeft, float rRight)
{
    return (std::isnan(rLeft) || std::isnan(rRight)) ? rRight : std::max(rLeft, rRight);
}

float LaneMin(float rLeft, float rRight)
{
    return (std::isnan(rLeft) || std::isnan(rRight)) ? rRight : std::min(rLeft, rRight);
}

// The approximate reciprocal refined once.
float Reciprocal(float r)
{
    const float rEst = 1.0f / r;
    return (1.0f - r * rEst) * rEst + rEst;
}

// A case list of the switch: {element data; count; element kind}.
bool FCaseListHas(const uint8_t *pbList, const uint8_t *pbValue, vark vk)
{
    if (!pbList || vk == kVarkStruct || vk == kVarkList)
        return false;
    const uint8_t *pbData = ReadAt<const uint8_t *>(pbList);
    const int32_t c = ReadAt<int32_t>(pbList + 8);
    const int cb = VarkSize(vk);
    for (int32_t i = 0; i < c && pbData; ++i) {
        const uint8_t *pbElem = pbData + int64_t(i) * cb;
        if (vk == kVarkSysTime) {
            const int32_t code = ReadAt<int32_t>(pbElem), tick = ReadAt<int32_t>(pbValue);
            const int32_t atick[] = {g_frameclock.m_aclk[CLOCKK_Game].m_tick,
                                     TICK_NEVER,
                                     INT32_MIN,
                                     INT32_MAX,
                                     g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick,
                                     g_frameclock.m_aclk[CLOCKK_Frame].m_tick};
            if (code >= 0 && code < 6 && atick[code] == tick)
                return true;
        } else if (std::memcmp(pbElem, pbValue, size_t(cb)) == 0) {
            return true;
        }
    }
    return false;
}

const uint8_t *PbSwitch(CSpliceThread *pthread, const uint8_t *pw)
{
    const vark vk = pw[1];
    uint8_t *pbTop = pthread->m_stack.pbTop;
    const uint8_t *pbValue = pbTop - VarkSize(vk);
    const int32_t n = ReadAt<int32_t>(pw + 4);
    const uint8_t *pb = pw + 8;
    const uint8_t *pbNext = pb;
    if (n > 0) {
        const uint8_t *pbTarget = nullptr;
        for (int32_t i = 0; i < n - 1; ++i) {
            pb = PbAlignUp(pb, 8);
            const uint8_t *pbList = ReadAt<const uint8_t *>(pb);
            pb = PbAlignUp(pb + 8, 2);
            if (!pbTarget && FCaseListHas(pbList, pbValue, vk))
                pbTarget = pb + ReadAt<int16_t>(pb);
            pb += 2;
        }
        pb = PbAlignUp(pb, 2);
        pbNext = pbTarget ? pbTarget : pb + ReadAt<int16_t>(pb);
    }
    SpliceStackPopTo(pthread, pbTop - pw[2]);
    return pbNext;
}

void Box(uint8_t *pbSlot, int32_t type)
{
    const int cb = SpliceTypeSize(type);
    const uint8_t *pbRaw =
        PbAlignUp(pbSlot + kcbSpliceVariant, uintptr_t(std::max(SpliceTypeAlign(type), 1)));
    alignas(16) uint8_t abRaw[64];
    std::memcpy(abRaw, pbRaw, size_t(std::min(cb, 64)));
    new (pbSlot) CVariant;
    reinterpret_cast<CVariant *>(pbSlot)->AssignFromRaw(abRaw, type);
}

// The X test of the casts: a locally owned world object when the flag is set.
bool FPassesWorldTest(CBasic *pobj, uint8_t fWorld)
{
    if (!fWorld)
        return true;
    const int32_t cid = pobj->ClassId();
    return cid >= kcidWorldFirst && cid <= kcidWorldLast && static_cast<CLo *>(pobj)->FIsLocallyOwned();
}

// The object at T-8 into T-16 when the test holds, else null.
void Cast(uint8_t *pbTop, bool fHolds)
{
    CBasic *pobj = fHolds ? ReadAt<CBasic *>(pbTop - 8) : nullptr;
    WriteAt<CBasic *>(pbTop - 16, pobj);
}

void Unbox(uint8_t *pbSlot, int32_t type)
{
    const int cb = SpliceTypeSize(type);
    const CVariant *pvar = reinterpret_cast<const CVariant *>(PbAlignUp(pbSlot + cb, 8));
    if (pvar->FConvertibleTo(type)) {
        pvar->StoreAs(pbSlot, type);
    } else {
        FSpliceError(kScriptErrorWarning);
        std::memset(pbSlot, 0, size_t(cb));
    }
}

// Initialises a local from a constant struct or list descriptor (null stands for a null
// struct or an empty list of kind 0). The store takes its own reference on what the
// descriptor built.
void InitLocalFromConst(CSpliceEnv *penv, uint32_t ib, const uint8_t *pbData, vark vk)
{
    alignas(8) uint8_t abValue[8];
    std::memcpy(abValue, pbData, sizeof(abValue));
    MaterialiseValue(abValue, vk, nullptr);
    penv->StoreValueInit(ib, abValue, vk);
    ScriptValue::Release(abValue, vk);
}

// The list loop's list at T-16 and its index at T-8.
CSpliceList *PListOfLoop(const uint8_t *t)
{
    return ReadAt<CSpliceList *>(t - 16);
}

// Stores the current element of the loop into the local at ib. Every pass stores into the
// same local, so the store releases the element an earlier pass left there.
void StoreLoopElement(CSpliceThread *pthread, const uint8_t *t, uint32_t ib)
{
    const CSpliceList *plist = PListOfLoop(t);
    const int32_t i = ReadAt<int32_t>(t - 8);
    if (!plist || i < 0 || i >= plist->count) {
        FSpliceError(kScriptErrorRange);
        return;
    }
    CSpliceEnv *penv = pthread->m_penv;
    const int cb = VarkSize(plist->kind);
    if (!penv || !penv->m_pbLocals || ib + uint32_t(cb) > penv->m_cbLocals) {
        FSpliceError(kScriptErrorRange);
        return;
    }
    if (FVarkIsRef(plist->kind))
        penv->StoreValue(ib, plist->PvAt(i), plist->kind);
    else
        penv->WriteLocal(ib, plist->PvAt(i), uint32_t(cb));
}

// The counting loop's step over [result T-24][match count T-20][list T-16][index T-8];
// answers whether the loop ends (its result written).
bool FCountLoopEnds(uint8_t *t, uint8_t mode)
{
    const CSpliceList *plist = PListOfLoop(t);
    const int32_t i = ReadAt<int32_t>(t - 8) + 1;
    WriteAt<int32_t>(t - 8, i);
    if (plist && i < plist->count)
        return false;
    const int32_t cMatch = ReadAt<int32_t>(t - 20);
    if (mode == 0)
        WriteAt<int32_t>(t - 24, cMatch);
    else if (mode == 1)
        t[-24] = plist && plist->count > 0 && cMatch == plist->count;
    else
        t[-24] = cMatch > 0;
    return true;
}
} // namespace

bool FSpliceError(int level)
{
    RaiseScriptError(level);
    return FScriptErrorShouldAbort(level);
}

bool FSpliceStackEnsure(CSpliceThread *pthread, uint64_t cb)
{
    SSpliceValueStack &st = pthread->m_stack;
    const uint64_t cbUsed = uint64_t(st.pbTop - st.pbBase);
    // Room for the value and its alignment.
    const uint64_t cbNeed = cbUsed + cb + 16;
    if (st.pbBase && cbNeed <= st.cbCapacity)
        return true;
    uint64_t cbNew = std::max<uint64_t>(st.cbCapacity ? st.cbCapacity : kcbStackFirst, 16);
    while (cbNew < cbNeed)
        cbNew *= 2;
    if (cbNew > UINT32_MAX)
        return false;
    uint64_t cbClass = 0;
    uint8_t *pbNew = static_cast<uint8_t *>(CBinnedSlotHeaps::PvAlloc(cbNew, nullptr, &cbClass));
    if (!pbNew)
        return false;
    uint8_t *pbOld = st.pbBase;
    if (pbOld) {
        std::memcpy(pbNew, pbOld, size_t(cbUsed));
        st.pbFrameBase = pbNew + (st.pbFrameBase - pbOld);
        st.pbFrameEnd = pbNew + (st.pbFrameEnd - pbOld);
        st.pbTop = pbNew + cbUsed;
    } else {
        st.pbFrameBase = st.pbFrameEnd = st.pbTop = pbNew;
    }
    st.pbBase = pbNew;
    st.releaseList.Rebase(pbNew);
    CBinnedSlotHeaps::Free(st.cbCapacity, pbOld);
    st.cbCapacity = uint32_t(cbClass);
    return true;
}

void SpliceStackPopTo(CSpliceThread *pthread, uint8_t *pbTop)
{
    SSpliceValueStack &st = pthread->m_stack;
    if (pbTop < st.pbBase)
        pbTop = st.pbBase;
    if (pbTop >= st.pbTop)
        return;
    const size_t cb = size_t(st.pbTop - pbTop);
    st.pbTop = pbTop;
    st.releaseList.ReleaseRange(pbTop, cb);
}

void SpliceInterpret(CSpliceThread *pthread)
{
    if (!FSpliceExecPush(pthread)) {
        // Nesting deeper than the executing stack is refused: the run that asked for it fails.
        FSpliceError(kScriptErrorRange);
        pthread->Abort();
        return;
    }
    SSpliceValueStack &st = pthread->m_stack;
    while (pthread->m_fKeepRunning) {
        const uint8_t *pw = pthread->m_pbInsn;
        if (!pw) {
            FSpliceError(kScriptErrorRange);
            break;
        }
        const uint8_t op = pw[0], x = pw[1], y = pw[2], z = pw[3];
        const uint16_t yzu = uint16_t(y | z << 8);
        const int16_t yzs = int16_t(yzu);
        const uint8_t *pbNext = pw + 4;
        uint8_t *t = st.pbTop;
        switch (op) {
        case 0:
        case 184:
        case 190:
            break;
        case 1: {
            const uintptr_t cbAlign = y ? y : 1;
            if (!FSpliceStackEnsure(pthread, uint64_t(x) + cbAlign)) {
                FSpliceError(kScriptErrorRange);
                break;
            }
            const uint8_t *pbData = PbAlignUp(pw + 4, cbAlign);
            uint8_t *pbDst = PbAlignUp(st.pbTop, cbAlign);
            std::memcpy(pbDst, pbData, x);
            st.pbTop = pbDst + x;
            pbNext = PbAlignUp(pbData + x, 4);
            break;
        }
        case 2:
            if (!FSpliceStackEnsure(pthread, 1)) {
                FSpliceError(kScriptErrorRange);
                break;
            }
            *st.pbTop++ = x;
            break;
        case 36:
            if (!FSpliceStackEnsure(pthread, x)) {
                FSpliceError(kScriptErrorRange);
                break;
            }
            st.pbTop += x;
            break;
        case 35:
            SpliceStackPopTo(pthread, t - x);
            break;
        case 37: {
            uint8_t *pbFrom = t - z - x, *pbTo = t - y - z - x;
            std::memmove(pbTo, pbFrom, x);
            st.releaseList.MoveRange(pbTo, pbFrom, x);
            break;
        }
        case 38:
            std::memset(t - x, 0, x);
            break;
        case 13: {
            uint8_t *pb = t - (VarkSize(x) + yzu);
            st.releaseList.SetKind(pb, x);
            ScriptValue::Retain(pb, x);
            SpliceStackPopTo(pthread, t - yzu);
            break;
        }
        case 3: {
            CSpliceEnv *penv = pthread->m_penv;
            const uint32_t ib = ReadAt<uint32_t>(pw + 4);
            pbNext = pw + 8;
            if (!penv || !penv->m_pbLocals || !pthread->m_precNewest)
                break;
            const uint8_t *pbSrc = st.pbBase + pthread->m_precNewest->ibTop - y;
            if (FVarkIsRef(z))
                penv->StoreValueInit(ib, pbSrc, z);
            else
                penv->WriteLocal(ib, pbSrc, x);
            break;
        }
        case 4: {
            CSpliceEnv *penv = pthread->m_penv;
            const uint32_t ib = ReadAt<uint32_t>(pw + 4);
            const uint8_t *pbData = pw + 8 + y;
            pbNext = PbAlignUp(pbData + VarkSize(x), 4);
            if (!penv || !penv->m_pbLocals)
                break;
            if (x == kVarkStruct || x == kVarkList) {
                InitLocalFromConst(penv, ib, pbData, x);
            } else if (FVarkIsRef(x)) {
                penv->StoreValueInit(ib, pbData, x);
            } else {
                penv->WriteLocal(ib, pbData, uint32_t(VarkSize(x)));
            }
            break;
        }
        case 5:
        case 6: {
            const uint32_t ib = ReadAt<uint32_t>(pw + 4);
            pbNext = pw + 8;
            CSpliceEnv *penv = PEnvAtDepth(pthread, y);
            const int cb = VarkSize(x);
            uint8_t *pbSrc = t - cb;
            if (penv && penv->m_pbLocals) {
                if (FVarkIsRef(x)) {
                    if (op == 5)
                        penv->StoreValueInit(ib, pbSrc, x);
                    else
                        penv->StoreValue(ib, pbSrc, x);
                } else {
                    penv->WriteLocal(ib, pbSrc, uint32_t(cb));
                }
            }
            SpliceStackPopTo(pthread, t - cb - z);
            break;
        }
        case 7:
        case 220: {
            const uint32_t ib = ReadAt<uint32_t>(pw + 4);
            pbNext = pw + 8;
            const int cb = op == 7 ? x : VarkSize(x);
            CSpliceEnv *penv = PEnvAtDepth(pthread, y);
            if (penv && penv->m_pbLocals)
                std::memcpy(t - cb, penv->m_pbLocals + ib, size_t(cb));
            else
                std::memset(t - cb, 0, size_t(cb)); // an environment without storage reads as zeros
            if (op == 220) {
                st.releaseList.SetKind(t - cb, x);
                ScriptValue::Retain(t - cb, x);
            }
            break;
        }
        case 207:
            if (CSpliceEnv *penv = pthread->m_penv; penv && penv->m_pbLocals)
                std::memcpy(penv->m_pbLocals + yzs, t - x, 4);
            break;
        case 12:
            if (pthread->m_penv)
                pthread->m_penv->DropLocalsAbove(yzu);
            break;
        case 11:
        case 185:
        case 189:
            pbNext = PbAlignUp(pw + 4, 8) + 8;
            break;
        case 182:
            pbNext = pw + 16;
            break;
        case 183:
            pbNext = PbAlignUp(pw + 23, 8) + 8;
            break;
        case 169:
            // The slot is overwritten without a release: it held no string yet.
            new (t - y) CStr(kpszDebugText);
            pbNext = PbAlignUp(pw + 4, 8) + 8;
            break;

        // Scopes, calls and threads.
        case 8:
        case 9:
            pbNext = PbOpScope(pthread, pw, op == 8);
            break;
        case 10:
            OpEndScope(pthread);
            break;
        case 39:
            pbNext = PbOpCallProc(pthread, pw, reinterpret_cast<const CLambda *>(t - kcbSpliceProc), x);
            break;
        case 29:
        case 34:
            pbNext = PbOpCallVar(pthread, pw, op == 29);
            break;
        case 40:
            OpClosure(pthread);
            break;
        case 19:
            pbNext = PbOpProcByName(pthread, pw);
            break;
        case 41:
            pbNext = PbOpReturn(pthread, pw);
            break;
        case 42: {
            const SSpliceCallRecord *prec = pthread->m_precNewest;
            if (prec && st.pbBase[prec->ibTop - x] != 0)
                pbNext = PbBranch(pw);
            break;
        }
        case 186:
            OpDefer(pthread, x);
            break;
        case 187:
            pthread->m_pbInsn = pbNext;
            SpliceExecPop();
            return;
        case 188:
            OpStartThread(pthread, x);
            break;
        case 191:
            WriteAt<int32_t>(t - 32, -1);
            pbNext = PbAlignUp(pw + 4, 8) + 8;
            break;
        case 175:
            pthread->m_pbInsn = pbNext;
            if (pthread->m_runState != kSpliceRunEnding)
                pthread->SetEndMode(kSpliceEndReturned);
            continue;
        case 27:
        case 28:
        case 30:
        case 31:
            pbNext = PbOpNative(pthread, pw);
            break;

        // Branches and loops.
        case 43:
            pbNext = PbBranch(pw);
            break;
        case 44: {
            const uint8_t b = t[-1];
            SpliceStackPopTo(pthread, t - 1);
            if (b == 0)
                pbNext = PbBranch(pw);
            break;
        }
        case 45:
        case 46:
            if (t[-1] == (op == 45 ? 0 : 1))
                pbNext = PbBranch(pw);
            else
                SpliceStackPopTo(pthread, t - 1);
            break;
        case 47:
            pbNext = PbSwitch(pthread, pw);
            break;
        case 205:
        case 211: {
            const int32_t n = ReadAt<int32_t>(t - 4) + 1;
            WriteAt<int32_t>(t - 4, n);
            if (n >= ReadAt<int32_t>(t - 8))
                pbNext = PbBranch(pw);
            break;
        }
        case 48: {
            const int32_t i = ReadAt<int32_t>(t - 8) + 1;
            WriteAt<int32_t>(t - 8, i);
            const CSpliceList *plist = PListOfLoop(t);
            if (!plist || i >= plist->count)
                pbNext = PbBranch(pw);
            break;
        }
        case 49:
            StoreLoopElement(pthread, t, yzu);
            break;
        case 203:
            if (FCountLoopEnds(t, x))
                pbNext = PbBranch(pw);
            break;
        case 204:
            if (t[-1]) {
                SpliceStackPopTo(pthread, t - 1);
                WriteAt<int32_t>(t - 21, ReadAt<int32_t>(t - 21) + 1);
            } else {
                SpliceStackPopTo(pthread, t - 1);
            }
            break;

        // Arithmetic on 4-byte values: result T-12, left T-8, right T-4.
        case 55:
            WriteAt<int32_t>(t - 12,
                             int32_t(uint32_t(ReadAt<int32_t>(t - 8)) + uint32_t(ReadAt<int32_t>(t - 4))));
            break;
        case 61:
            WriteAt<int32_t>(t - 12,
                             int32_t(uint32_t(ReadAt<int32_t>(t - 8)) - uint32_t(ReadAt<int32_t>(t - 4))));
            break;
        case 74:
            WriteAt<int32_t>(t - 12,
                             int32_t(uint32_t(ReadAt<int32_t>(t - 8)) * uint32_t(ReadAt<int32_t>(t - 4))));
            break;
        case 84:
        case 91: {
            const int32_t nLeft = ReadAt<int32_t>(t - 8), nRight = ReadAt<int32_t>(t - 4);
            if (nRight == 0 || (nLeft == INT32_MIN && nRight == -1)) {
                FSpliceError(kScriptErrorRange);
                break;
            }
            WriteAt<int32_t>(t - 12, op == 84 ? nLeft / nRight : nLeft % nRight);
            break;
        }
        case 56:
            WriteAt<float>(t - 12, ReadAt<float>(t - 8) + ReadAt<float>(t - 4));
            break;
        case 62:
            WriteAt<float>(t - 12, ReadAt<float>(t - 8) - ReadAt<float>(t - 4));
            break;
        case 75:
            WriteAt<float>(t - 12, ReadAt<float>(t - 8) * ReadAt<float>(t - 4));
            break;
        case 85:
            WriteAt<float>(t - 12, ReadAt<float>(t - 8) / ReadAt<float>(t - 4));
            break;
        case 92:
            WriteAt<float>(t - 12, std::fmod(ReadAt<float>(t - 8), ReadAt<float>(t - 4)));
            break;
        case 133:
            WriteAt<float>(t - 12, std::pow(ReadAt<float>(t - 8), ReadAt<float>(t - 4)));
            break;
        case 123:
        case 219:
            WriteAt<int32_t>(t - 12, std::max(ReadAt<int32_t>(t - 8), ReadAt<int32_t>(t - 4)));
            break;
        case 127:
        case 218:
            WriteAt<int32_t>(t - 12, std::min(ReadAt<int32_t>(t - 8), ReadAt<int32_t>(t - 4)));
            break;
        case 124: {
            const float rLeft = ReadAt<float>(t - 8), rRight = ReadAt<float>(t - 4);
            WriteAt<float>(t - 12, rRight > rLeft ? rRight : rLeft);
            break;
        }
        case 128: {
            const float rLeft = ReadAt<float>(t - 8), rRight = ReadAt<float>(t - 4);
            WriteAt<float>(t - 12, rRight < rLeft ? rRight : rLeft);
            break;
        }
        case 121:
            WriteAt<uint32_t>(t - 12, ReadAt<uint32_t>(t - 8) & ReadAt<uint32_t>(t - 4));
            break;
        case 122:
            WriteAt<uint32_t>(t - 12, ReadAt<uint32_t>(t - 8) | ReadAt<uint32_t>(t - 4));
            break;
        case 93:
        case 107:
            t[-12] = ReadAt<int32_t>(t - 8) < ReadAt<int32_t>(t - 4);
            break;
        case 94:
        case 108:
            t[-12] = ReadAt<int32_t>(t - 8) <= ReadAt<int32_t>(t - 4);
            break;
        case 95:
        case 109:
            t[-12] = ReadAt<int32_t>(t - 8) > ReadAt<int32_t>(t - 4);
            break;
        case 96:
        case 110:
            t[-12] = ReadAt<int32_t>(t - 8) >= ReadAt<int32_t>(t - 4);
            break;
        case 97:
        case 111:
            t[-12] = ReadAt<int32_t>(t - 8) == ReadAt<int32_t>(t - 4);
            break;
        case 98:
        case 112:
            t[-12] = ReadAt<int32_t>(t - 8) != ReadAt<int32_t>(t - 4);
            break;
        case 99:
        case 113:
        case 115:
        case 117:
            t[-24] = ReadAt<uint64_t>(t - 16) == ReadAt<uint64_t>(t - 8);
            break;
        case 100:
        case 114:
        case 116:
        case 118:
            t[-24] = ReadAt<uint64_t>(t - 16) != ReadAt<uint64_t>(t - 8);
            break;
        case 101:
        case 102:
        case 103:
        case 104:
        case 105:
        case 106: {
            const float rLeft = ReadAt<float>(t - 8), rRight = ReadAt<float>(t - 4);
            const bool fNan = std::isnan(rLeft) || std::isnan(rRight);
            bool f = false;
            switch (op) {
            case 101:
                f = fNan || rLeft < rRight;
                break;
            case 102:
                f = fNan || rLeft <= rRight;
                break;
            case 103:
                f = fNan || rLeft > rRight;
                break;
            case 104:
                f = fNan || rLeft >= rRight;
                break;
            case 105:
                f = fNan || rLeft == rRight;
                break;
            default:
                f = !fNan && rLeft != rRight;
                break;
            }
            t[-12] = f;
            break;
        }
        case 119:
            t[-3] = t[-2] == t[-1];
            break;
        case 120:
            t[-3] = t[-2] != t[-1];
            break;
        case 57:
            WriteAt<int32_t>(
                t - 12, ClampToInt(double(ReadAt<float>(t - 4)) * 1440.0 + ReadAt<int32_t>(t - 8) + 0.5));
            break;
        case 63:
            WriteAt<int32_t>(t - 12, ClampToInt((ReadAt<int32_t>(t - 8) * kdSecondsPerTick -
                                                 double(ReadAt<float>(t - 4))) *
                                                    1440.0 +
                                                0.5));
            break;
        case 64:
            WriteAt<float>(t - 12, float(ReadAt<int32_t>(t - 8) * kdSecondsPerTick -
                                         ReadAt<int32_t>(t - 4) * kdSecondsPerTick));
            break;

        // Vectors (T-48, T-32, T-16) and matrices (T-192, T-128, T-64).
        case 58:
        case 59:
        case 65:
        case 66:
        case 67:
        case 125:
        case 126:
        case 129:
        case 130: {
            const SVec vLeft = Vec(t - 32), vRight = Vec(t - 16);
            SVec v;
            for (int i = 0; i < 4; ++i) {
                const float rL = vLeft.a[i], rR = vRight.a[i];
                v.a[i] = (op == 58 || op == 59)     ? rL + rR
                         : (op == 125 || op == 126) ? LaneMax(rL, rR)
                         : (op == 129 || op == 130) ? LaneMin(rL, rR)
                                                    : rL - rR;
            }
            WriteAt(t - 48, v);
            break;
        }
        case 60:
        case 68:
            for (int i = 0; i < 16; ++i) {
                const float rL = ReadAt<float>(t - 128 + 4 * i), rR = ReadAt<float>(t - 64 + 4 * i);
                WriteAt<float>(t - 192 + 4 * i, op == 60 ? rL + rR : rL - rR);
            }
            break;
        case 69:
            WriteAt<int32_t>(t - 8, int32_t(0u - uint32_t(ReadAt<int32_t>(t - 4))));
            break;
        case 70:
            WriteAt<float>(t - 8, -ReadAt<float>(t - 4));
            break;
        case 71:
        case 72: {
            SVec v = Vec(t - 16);
            for (float &r : v.a)
                r = -r;
            WriteAt(t - 32, v);
            break;
        }
        case 73:
            for (int iRow = 0; iRow < 4; ++iRow) {
                for (int i = 0; i < 3; ++i)
                    WriteAt<float>(t - 128 + 16 * iRow + 4 * i, -ReadAt<float>(t - 64 + 16 * iRow + 4 * i));
                WriteAt<float>(t - 128 + 16 * iRow + 12, iRow == 3 ? 1.0f : 0.0f);
            }
            break;
        case 131:
            t[-1] = !t[-1];
            break;
        case 132:
            WriteAt<uint32_t>(t - 4, ~ReadAt<uint32_t>(t - 4));
            break;
        case 76:
        case 81:
        case 82:
        case 83:
        case 86:
        case 88:
        case 89:
        case 90: {
            SVec v = Vec(t - 32);
            const float r = ReadAt<float>(t - 16);
            const float rScale = op >= 86 ? Reciprocal(r) : r;
            for (float &rLane : v.a)
                rLane *= rScale;
            WriteAt(t - 48, v);
            break;
        }
        case 77:
        case 78: {
            const SVec v = Vec(t - 80);
            SVec vOut{};
            for (int i = 0; i < 4; ++i) {
                vOut.a[i] = v.a[0] * ReadAt<float>(t - 64 + 4 * i) + v.a[1] * ReadAt<float>(t - 48 + 4 * i) +
                            v.a[2] * ReadAt<float>(t - 32 + 4 * i) +
                            (op == 78 ? ReadAt<float>(t - 16 + 4 * i) : 0.0f);
            }
            WriteAt(t - 96, vOut);
            break;
        }
        case 79: {
            float ar[16];
            for (int iRow = 0; iRow < 4; ++iRow) {
                for (int i = 0; i < 4; ++i) {
                    float r = 0;
                    for (int k = 0; k < 3; ++k)
                        r += ReadAt<float>(t - 128 + 16 * iRow + 4 * k) *
                             ReadAt<float>(t - 64 + 16 * k + 4 * i);
                    if (iRow == 3)
                        r += ReadAt<float>(t - 64 + 48 + 4 * i);
                    ar[iRow * 4 + i] = r;
                }
            }
            std::memcpy(t - 192, ar, sizeof(ar));
            break;
        }
        case 80:
        case 87: {
            const float r = ReadAt<float>(t - 16);
            const float rScale = op == 87 ? 1.0f / r : r;
            for (int iRow = 0; iRow < 4; ++iRow) {
                for (int i = 0; i < 4; ++i) {
                    const float rIn =
                        i == 3 ? (iRow == 3 ? 1.0f : 0.0f) : ReadAt<float>(t - 80 + 16 * iRow + 4 * i);
                    WriteAt<float>(t - 144 + 16 * iRow + 4 * i, rIn * rScale);
                }
            }
            break;
        }

        // Conversions and element access.
        case 142:
            WriteAt<float>(t - 8, float(ReadAt<int32_t>(t - 4)));
            break;
        case 144: {
            const float r = ReadAt<float>(t - 4);
            WriteAt<int32_t>(t - 8, std::isnan(r) ? 0 : ClampToInt(double(r)));
            break;
        }
        case 145:
            WriteAt<int32_t>(t - 8, int32_t(t[-4]));
            break;
        case 143:
            t[-int(x)] = ReadAt<int32_t>(PbAlignUp(t - x + 1, 4)) != 0;
            break;
        case 147:
            t[-int(x)] = ReadAt<uint64_t>(PbAlignUp(t - x + 1, 8)) != 0;
            break;
        case 146:
            std::memcpy(t - x, PbAlignUp(t - x + 4, 8), 4);
            break;
        case 138:
            Box(t - x, int16_t(yzu));
            break;
        case 139:
            Unbox(t - x, int16_t(yzu));
            break;
        case 140: {
            CBasic *pobj = ReadAt<CBasic *>(t - 8);
            const int32_t cidClass = yzu & kSpliceTypeClassMask;
            bool fHolds = pobj && cidClass < kcClassRecord;
            if (fHolds) {
                const int32_t cid = pobj->ClassId();
                fHolds = cid >= g_aclassrec[cidClass].m_cid && cid <= g_aclassrec[cidClass].m_cidLast &&
                         FPassesWorldTest(pobj, x);
            }
            Cast(t, fHolds);
            break;
        }
        case 141: {
            CBasic *pobj = ReadAt<CBasic *>(t - 8);
            const uint64_t tag = ReadAt<uint64_t>(PbAlignUp(pw + 4, 8));
            Cast(t, pobj && pobj->FSpliceEnvHasTag(tag) && FPassesWorldTest(pobj, x));
            pbNext = PbAlignUp(pw + 4, 8) + 8;
            break;
        }
        case 150:
        case 154: {
            const int32_t i = ReadAt<int32_t>(t - 16);
            WriteAt<float>(t - 48, ReadAt<float>(t - 32 + 4 * (i >= 0 && i < 3 ? i : 3)));
            break;
        }
        case 151: {
            const int32_t i = ReadAt<int32_t>(t - 16);
            if (i >= 0 && i < 3) {
                std::memmove(t - 96, t - 80 + 16 * i, 16);
            } else if (i >= 3) {
                std::memmove(t - 96, t - 80 + 48, 12);
                WriteAt<float>(t - 84, 1.0f);
            } else {
                FSpliceError(kScriptErrorRange);
            }
            break;
        }
        case 152: {
            const int32_t iRow = ReadAt<int32_t>(t - 16), iCol = ReadAt<int32_t>(t - 12);
            if (iRow < 0 || iRow > 3) {
                FSpliceError(kScriptErrorRange);
                break;
            }
            WriteAt<float>(t - 96,
                           ReadAt<float>(t - 80 + 16 * iRow + 4 * (iCol >= 0 && iCol < 3 ? iCol : 3)));
            break;
        }
        case 153: {
            const int32_t i = ReadAt<int32_t>(t - 4);
            if (i < 0 || i > 3) {
                FSpliceError(kScriptErrorRange);
                break;
            }
            WriteAt<int32_t>(t - 24, ReadAt<int32_t>(t - 20 + 4 * i));
            break;
        }
        case 155: {
            const int32_t i = ReadAt<int32_t>(t - 4);
            if (i < 0 || i > 3) {
                FSpliceError(kScriptErrorRange);
                break;
            }
            WriteAt<int32_t>(t - 12, int32_t(t[-8 + i]));
            break;
        }
        case 181: {
            uint8_t ab[4];
            for (int i = 0; i < 4; ++i) {
                const int32_t n = ReadAt<int32_t>(t - 16 + 4 * i);
                if (n > 255)
                    FSpliceError(kScriptErrorWarning);
                ab[i] = uint8_t(n);
            }
            std::memcpy(t - 20, ab, 4);
            break;
        }
        case 176:
            pthread->m_pbInsn = pbNext;
            pthread->Abort();
            continue;
        // clang-format off
        case 14: case 15: case 16: case 17: case 18: case 20: case 21: case 22: case 23: case 24:
        case 25: case 26: case 32: case 33: case 50: case 51: case 52: case 53: case 54: case 134: case 135: case 136: case 137: case 148:
        case 149: case 156: case 157: case 158: case 159: case 160: case 161: case 162: case 163:
        case 164: case 165: case 166: case 167: case 168: case 170: case 171: case 172: case 173: case 174:
        case 177: case 178: case 179: case 180: case 192: case 193: case 194: case 195: case 196: case 197:
        case 198: case 199: case 200: case 201: case 202: case 206: case 208: case 209: case 210: case 213:
        case 214: case 215: case 216: case 217:
            // clang-format on
            pbNext = PbOpObject(pthread, pw);
            break;
        case 212:
            pbNext = PbOpWaitSignal(pthread, pw);
            break;
        default:
            // Opcodes without a meaning here end the thread as an abort does.
            pthread->m_pbInsn = pbNext;
            if (op >= 221)
                pthread->Abort();
            else
                FSpliceError(kScriptErrorRange);
            continue;
        }
        if (pbNext)
            pthread->m_pbInsn = pbNext;
    }
    SpliceExecPop();
}
