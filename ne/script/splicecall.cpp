#include "ne/anim/scripterror.h"
#include "ne/natives/nativeentry.h"
#include "ne/core/slotheap.h"
#include "ne/reflect/classrec.h"
#include "ne/core/allocstack.h"
#include "ne/script/basic.h"
#include "ne/script/scriptvalue.h"
#include "ne/script/slotheaps.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/spliceenv.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicesymbol.h"
#include "ne/script/splicethread.h"
#include "ne/script/variant.h"

#include <algorithm>
#include <vector>


namespace {

constexpr splicetype kSpliceTypeProc = 16;
constexpr int kcbSkippedWord = 8;

// Environments a return is leaving, kept alive until it is done; roots of the collector.
std::vector<CSpliceEnv *> s_arypenvReturn;

CBasic *PSelfOf(const CSpliceEnv *penv)
{
    return penv ? penv->m_pobj : nullptr;
}

// A scope's environment: the current one's class and self, its parent.
CSpliceEnv *PEnvForScope(CSpliceThread *pthread)
{
    if (g_slotheapSpliceEnv.m_cSlotUsed >= g_slotheapSpliceEnv.m_cSlot)
        SpliceCollect();
    void *pv = g_slotheapSpliceEnv.PvAlloc();
    if (!pv)
        return nullptr;
    CSpliceEnv *penv = static_cast<CSpliceEnv *>(pv);
    penv->Reset();
    penv->m_cRef = 1;
    CSpliceEnv *penvParent = pthread->m_penv;
    penv->m_pParent = penvParent; // the thread's reference becomes the parent link
    if (penvParent) {
        penv->m_pclass = penvParent->m_pclass;
        penv->m_pobj = penvParent->m_pobj;
        penv->m_pobjSpawnContext = penvParent->m_pobjSpawnContext;
    }
    return penv;
}

// Makes the parent of the current environment current.
void PopScopeEnv(CSpliceThread *pthread)
{
    CSpliceEnv *penv = pthread->m_penv;
    CSpliceEnv *penvParent = penv->m_pParent;
    AddRefSpliceEnv(penvParent);
    pthread->m_penv = penvParent;
    penv->Release();
}

void SaveFrame(CSpliceThread *pthread, SSpliceCallRecord *prec)
{
    const SSpliceValueStack &st = pthread->m_stack;
    prec->ibTop = int32_t(st.pbTop - st.pbBase);
    prec->ibFrameBase = int32_t(st.pbFrameBase - st.pbBase);
    prec->ibFrameEnd = int32_t(st.pbFrameEnd - st.pbBase);
}

// The thread enters code closing over penv: the record keeps the caller's environments.
void EnterEnv(CSpliceThread *pthread, CSpliceEnv *penv)
{
    AddRefSpliceEnv(penv);
    AddRefSpliceEnv(penv);
    pthread->m_penvLimit = penv;
    pthread->m_penv = penv;
    CBasic *pobj = PSelfOf(penv);
    if (!pthread->m_pctxNewest || pthread->m_pctxNewest->m_pobj != pobj)
        pthread->ObjectCtxPushNewest(pobj);
}

} // namespace

void MarkSpliceReturnEnvs()
{
    for (CSpliceEnv *penv : s_arypenvReturn)
        MarkSpliceEnv(penv);
}

void MarkSpliceRoots()
{
    MarkSpliceThreadRoots();
    MarkSpliceReturnEnvs();
    MarkSpliceSkillRoots();
}

CSpliceEnv *PEnvAtDepth(CSpliceThread *pthread, uint32_t depth)
{
    CSpliceEnv *penv = pthread->m_penv;
    for (uint32_t i = 0; i < depth && penv; ++i)
        penv = penv->m_pParent;
    return penv;
}

void UnwindSpliceEnv(CSpliceThread *pthread, CSpliceEnv *penv)
{
    penv->AddRef();
    while (penv->m_cDeferred > 0) {
        CLambda lam = penv->PopDeferred();
        lam.Release(); // the stack's reference; PopDeferred gave one of our own
        RunSpliceDeferred(pthread, lam);
        lam.Release();
    }
    while (penv->m_cChild > 0) {
        CSpliceThread *pthreadChild = penv->PopChildThread();
        pthreadChild->Abort();
        pthreadChild->Release();
    }
    penv->Release();
}

const uint8_t *PbOpScope(CSpliceThread *pthread, const uint8_t *pw, bool fFrame)
{
    const uint8_t x = pw[1];
    const uint32_t cbLocals = uint32_t(pw[2] | pw[3] << 8);
    uint32_t grfRoom = 0;
    const uint8_t *pb = pw + 4;
    if (x == 1) {
        grfRoom = ReadAt<uint32_t>(pw + 4);
        pb = pw + 8;
    }
    pb = PbAlignUp(pb, 8) + kcbSkippedWord;
    CSpliceEnv *penv = PEnvForScope(pthread);
    if (!penv) {
        FSpliceError(kScriptErrorRange);
        return nullptr;
    }
    penv->AllocFrame(cbLocals, grfRoom & 0xFF, (grfRoom >> 8) & 0xFF);
    pthread->m_penv = penv;
    if (fFrame) {
        const uint32_t cbFrame = ReadAt<uint32_t>(pb);
        pb += 4;
        if (!FSpliceStackEnsure(pthread, uint64_t(cbFrame) + 16)) {
            FSpliceError(kScriptErrorRange);
            return nullptr;
        }
        SSpliceValueStack &st = pthread->m_stack;
        st.pbFrameBase = st.pbTop = PbAlignUp(st.pbTop, 16);
        st.pbFrameEnd = st.pbFrameBase + cbFrame;
    }
    return PbAlignUp(pb, 4);
}

void OpEndScope(CSpliceThread *pthread)
{
    CSpliceEnv *penv = pthread->m_penv;
    if (!penv || penv == pthread->m_penvLimit) {
        FSpliceError(kScriptErrorRange);
        return;
    }
    UnwindSpliceEnv(pthread, penv);
    PopScopeEnv(pthread);
}

const uint8_t *PbOpCallProc(CSpliceThread *pthread, const uint8_t *pw, const CLambda *plam, uint32_t cbPop)
{
    const uint8_t *pbReturn = pw[0] == 39 ? pw + 4 : PbAlignUp(pw + 4, 8) + 16;
    const CLambda lam = *plam;
    const bool fCall = lam.pbCode != nullptr;
    if (fCall)
        lam.Retain();
    SSpliceValueStack &st = pthread->m_stack;
    SpliceStackPopTo(pthread, st.pbTop - cbPop);
    if (!fCall) {
        // A null Proc yields zero values.
        const size_t cb = size_t(st.pbTop - st.pbFrameBase);
        st.releaseList.ReleaseRange(st.pbFrameBase, cb);
        std::memset(st.pbFrameBase, 0, cb);
        return pbReturn;
    }
    SSpliceCallRecord *prec = pthread->PCallRecordPush();
    prec->tagSaved = pthread->m_tag;
    prec->penv = pthread->m_penv; // the thread's references pass to the record
    prec->penvLimit = pthread->m_penvLimit;
    prec->pbReturn = pbReturn;
    SaveFrame(pthread, prec);
    EnterEnv(pthread, lam.penv);
    lam.Release();
    pthread->m_tag = CSpliceThread::kTagNormal;
    return lam.pbCode;
}

const uint8_t *PbOpCallVar(CSpliceThread *pthread, const uint8_t *pw, bool fExact)
{
    const uint8_t *p0 = PbAlignUp(pw + 4, 8);
    const uint64_t hash = ReadAt<uint64_t>(p0);
    CBasic *pobj = ReadAt<CBasic *>(pthread->m_stack.pbTop - 8);
    CSpliceEnv *penv = pobj ? pobj->spliceEnv : nullptr;
    int32_t ib = -1;
    CSpliceEnv *penvOwner = fExact ? PSpliceSymbolFindOwner(penv, hash, kSpliceTypeProc, &ib)
                                   : PSpliceSymbolFindByKind(penv, hash, kVarkProc, &ib);
    if (!penvOwner) {
        FSpliceError(kScriptErrorRange);
        return nullptr;
    }
    CLambda lam{};
    if (penvOwner->m_pbLocals)
        std::memcpy(&lam, penvOwner->m_pbLocals + ib, sizeof(lam));
    return PbOpCallProc(pthread, pw, &lam, pw[1]);
}

void OpClosure(CSpliceThread *pthread)
{
    uint8_t *pb = pthread->m_stack.pbTop - kcbSpliceProc;
    reinterpret_cast<CLambda *>(pb)->penv = pthread->m_penv;
    pthread->m_stack.releaseList.SetKind(pb, kVarkProc);
    ScriptValue::Retain(pb, kVarkProc);
}

const uint8_t *PbOpProcByName(CSpliceThread *pthread, const uint8_t *pw)
{
    const uint8_t *p0 = PbAlignUp(pw + 4, 8);
    uint8_t *pbSlot = pthread->m_stack.pbTop - kcbSpliceProc;
    CBasic *pobjSelf = pthread->m_penv ? pthread->m_penv->m_pobj : nullptr;
    CSpliceEnv *penvSelf = pobjSelf ? pobjSelf->spliceEnv : nullptr;
    const uint8_t *pbVar =
        penvSelf ? PSpliceSymbolFind(penvSelf->m_pParent, ReadAt<uint64_t>(p0), kVarkProc) : nullptr;
    if (pbVar)
        std::memcpy(pbSlot, pbVar, kcbSpliceProc);
    else
        std::memset(pbSlot, 0, kcbSpliceProc);
    return p0 + 8;
}

const uint8_t *PbOpReturn(CSpliceThread *pthread, const uint8_t *pw)
{
    const uint8_t x = pw[1], cbResult = pw[2];
    const vark vkResult = pw[3];
    for (CSpliceEnv *penv = pthread->m_penv; penv && penv != pthread->m_penvLimit; penv = penv->m_pParent)
        UnwindSpliceEnv(pthread, penv);
    SSpliceCallRecord *prec = pthread->m_precNewest;
    if (!prec) {
        FSpliceError(kScriptErrorRange);
        return nullptr;
    }
    pthread->CallRecordUnlink(prec);
    const SSpliceCallRecord rec = *prec;
    g_slotheapSpliceCallRecord.Free(prec);
    if (PSelfOf(pthread->m_penvLimit) != PSelfOf(rec.penv))
        pthread->ObjectCtxRemoveNewest();
    SSpliceValueStack &st = pthread->m_stack;
    if (cbResult != 0) {
        uint8_t *pbDst = st.pbBase + rec.ibTop - x;
        std::memmove(pbDst, st.pbTop - cbResult, cbResult);
        if (FVarkIsRef(vkResult)) {
            st.releaseList.SetKind(pbDst, vkResult);
            ScriptValue::Retain(pbDst, vkResult);
        }
    }
    s_arypenvReturn.push_back(pthread->m_penv);
    s_arypenvReturn.push_back(pthread->m_penvLimit);
    pthread->m_tag = rec.tagSaved;
    pthread->m_penv = rec.penv;
    pthread->m_penvLimit = rec.penvLimit;
    st.pbFrameBase = st.pbBase + rec.ibFrameBase;
    st.pbFrameEnd = st.pbBase + rec.ibFrameEnd;
    SpliceStackPopTo(pthread, st.pbBase + rec.ibTop);
    for (int i = 0; i < 2; ++i) {
        CSpliceEnv *penv = s_arypenvReturn.back();
        s_arypenvReturn.pop_back();
        ReleaseSpliceEnv(penv);
    }
    if (!rec.pbReturn) {
        pthread->m_pbInsn = nullptr;
        if (pthread->m_endMode == kSpliceEndNone)
            pthread->SetEndMode(kSpliceEndReturned);
        return nullptr;
    }
    return rec.pbReturn;
}

void OpDefer(CSpliceThread *pthread, uint32_t cbPop)
{
    SSpliceValueStack &st = pthread->m_stack;
    uint8_t *pb = st.pbTop - kcbSpliceProc;
    CLambda lam = *reinterpret_cast<CLambda *>(pb);
    // The deferred stack takes a reference of its own; the stack's copy goes with the pop.
    lam.Retain();
    if (pthread->m_penv)
        pthread->m_penv->PushDeferred(lam);
    else
        lam.Release();
    SpliceStackPopTo(pthread, st.pbTop - cbPop);
}

void RunSpliceDeferred(CSpliceThread *pthread, const CLambda &lam)
{
    pthread->m_fNested = 1;
    pthread->m_fKeepRunning =
        pthread->m_waitKind == kSpliceWaitNone && pthread->m_endMode != kSpliceEndAbortFinished;
    int cRecord = 0;
    for (SSpliceCallRecord *prec = pthread->m_precNewest; prec; prec = prec->pOlder)
        ++cRecord;
    SSpliceCallRecord *prec = pthread->PCallRecordPush();
    prec->tagSaved = pthread->m_tag;
    prec->penv = pthread->m_penv;
    prec->penvLimit = pthread->m_penvLimit;
    prec->pbReturn = pthread->m_pbInsn;
    // The block runs on a value stack of its own.
    SSpliceValueStack stSaved;
    std::swap(stSaved.pbBase, pthread->m_stack.pbBase);
    std::swap(stSaved.cbCapacity, pthread->m_stack.cbCapacity);
    std::swap(stSaved.pbFrameBase, pthread->m_stack.pbFrameBase);
    std::swap(stSaved.pbTop, pthread->m_stack.pbTop);
    std::swap(stSaved.pbFrameEnd, pthread->m_stack.pbFrameEnd);
    stSaved.releaseList.Swap(pthread->m_stack.releaseList);
    pthread->m_tag = CSpliceThread::kTagDeferred;
    CBasic *pobjBefore = pthread->m_pctxNewest ? pthread->m_pctxNewest->m_pobj : nullptr;
    AddRefSpliceEnv(lam.penv);
    AddRefSpliceEnv(lam.penv);
    pthread->m_penv = pthread->m_penvLimit = lam.penv;
    const bool fCtx = PSelfOf(lam.penv) != pobjBefore;
    if (fCtx)
        pthread->ObjectCtxPushNewest(PSelfOf(lam.penv));
    pthread->m_pbInsn = lam.pbCode;
    if (pthread->m_fKeepRunning)
        SpliceInterpret(pthread);
    const bool fWaited = pthread->m_waitKind != kSpliceWaitNone;
    if (fCtx)
        pthread->ObjectCtxRemoveNewest();
    // Scopes the block left open unwind with it.
    ReleaseSpliceEnv(pthread->m_penv);
    ReleaseSpliceEnv(pthread->m_penvLimit);
    pthread->m_tag = prec->tagSaved;
    pthread->m_penv = prec->penv;
    pthread->m_penvLimit = prec->penvLimit;
    pthread->m_pbInsn = prec->pbReturn;
    prec->penv = prec->penvLimit = nullptr;
    pthread->m_stack.releaseList.Destroy();
    CBinnedSlotHeaps::Free(pthread->m_stack.cbCapacity, pthread->m_stack.pbBase);
    pthread->m_stack.pbBase = stSaved.pbBase;
    pthread->m_stack.cbCapacity = stSaved.cbCapacity;
    pthread->m_stack.pbFrameBase = stSaved.pbFrameBase;
    pthread->m_stack.pbTop = stSaved.pbTop;
    pthread->m_stack.pbFrameEnd = stSaved.pbFrameEnd;
    pthread->m_stack.releaseList.Swap(stSaved.releaseList);
    int c = 0;
    for (SSpliceCallRecord *p = pthread->m_precNewest; p; p = p->pOlder)
        ++c;
    while (c-- > cRecord) {
        SSpliceCallRecord *precNewest = pthread->m_precNewest;
        pthread->CallRecordUnlink(precNewest);
        ReleaseSpliceEnv(precNewest->penv);
        ReleaseSpliceEnv(precNewest->penvLimit);
        g_slotheapSpliceCallRecord.Free(precNewest);
    }
    pthread->m_fNested = 0;
    pthread->m_fKeepRunning = pthread->m_waitKind == kSpliceWaitNone && pthread->m_endMode == kSpliceEndNone;
    if (fWaited)
        FSpliceError(kScriptErrorRange); // a deferred block must not wait
}

void OpStartThread(CSpliceThread *pthread, uint32_t depth)
{
    uint8_t *pbTop = pthread->m_stack.pbTop;
    const CLambda lam = *reinterpret_cast<const CLambda *>(pbTop - kcbSpliceProc);
    CSpliceThread *pthreadNew = PSpliceThreadNew();
    if (!pthreadNew) {
        WriteAt<int32_t>(pbTop - 32, -1);
        return;
    }
    pthreadNew->AddRef();
    pthreadNew->SetSelf(pthread->m_pobjSelf);
    const int32_t id = pthreadNew->m_id;
    pthreadNew->BeginCall(lam, 0, nullptr, nullptr, nullptr, 2);
    if (pthreadNew->m_runState != kSpliceRunDead) {
        if (CSpliceEnv *penv = PEnvAtDepth(pthread, depth))
            penv->PushChildThread(pthreadNew);
    }
    // The caller's stack may have grown meanwhile only if it is this thread's, which it is not.
    WriteAt<int32_t>(pthread->m_stack.pbTop - 32, id);
    pthreadNew->Release();
}

const uint8_t *PbOpNative(CSpliceThread *pthread, const uint8_t *pw)
{
    const uint8_t op = pw[0], x = pw[1];
    const vark vkResult = pw[2];
    const uint8_t *p0 = PbAlignUp(pw + 4, 8);
    const uint8_t *pbNext = p0 + 16;
    SSpliceValueStack &st = pthread->m_stack;
    uint8_t *pbArea = x ? st.pbTop - x : nullptr;
    const bool fObject = op == 27 || op == 28;
    void *pvReceiver =
        fObject ? static_cast<void *>(ReadAt<CBasic *>(st.pbTop - 8)) : static_cast<void *>(pthread->m_penv);
    if (fObject && !pvReceiver) {
        FSpliceError(kScriptErrorRange);
        return nullptr;
    }
    const PfnNativeThunk pfn = ReadAt<PfnNativeThunk>(p0 + 8);
    vark vkRegister = vkResult;
    if (op == 27 || op == 30) {
        if (pfn)
            pfn(pvReceiver, pbArea, ReadAt<uint32_t>(p0));
    } else {
        const uint8_t *pbSite = ReadAt<const uint8_t *>(p0);
        if (!pbSite) {
            FSpliceError(kScriptErrorRange);
            return nullptr;
        }
        const uint32_t cbBlock = ReadAt<uint32_t>(pbSite + 28);
        const splicetype typeResult = ReadAt<splicetype>(pbSite + 16);
        vkRegister = VarkFromSpliceType(typeResult);
        const uint64_t cbAlloc = std::max<uint64_t>((cbBlock + 15) & ~15u, 16);
        // The block lives in a scratch frame of the calling thread's own: no heap per call.
        CAllocStack *pstackScratch = PAllocStack();
        pstackScratch->PushMark();
        uint8_t *pbBlock = static_cast<uint8_t *>(pstackScratch->PvAllocRaw(cbAlloc, 16));
        if (!pbBlock) {
            pstackScratch->PopMark();
            FSpliceError(kScriptErrorRange);
            return nullptr;
        }
        std::memset(pbBlock, 0, cbAlloc);
        const SCallSite &site = *reinterpret_cast<const SCallSite *>(pbSite);
        const uint32_t grf = MapCallSiteArgs(site, pbArea, pbBlock);
        // A call site bound to nothing calls nothing; a bound one that leaves out a required
        // argument is a script error.
        if (pbSite[8] && pfn && !FCallSiteRequiredSupplied(site, grf)) {
            pstackScratch->PopMark();
            FSpliceError(kScriptErrorRange);
            return nullptr;
        }
        const bool fCalled = pbSite[8] && pfn;
        if (fCalled)
            pfn(pvReceiver, pbBlock, grf);
        // A method call that reached nothing gives the zero value of the type compiled for it,
        // not whatever the caller had pushed there; a global native's slot stays as the caller
        // set it.
        if (!fCalled && fObject && pbArea) {
            const int cbCompiled = VarkSize(VarkFromSpliceType(site.m_typeDeclared));
            if (cbCompiled > 0) {
                st.releaseList.ReleaseRange(pbArea, size_t(cbCompiled));
                std::memset(pbArea, 0, size_t(cbCompiled));
            }
        }
        // The result goes into the compiled slot as the type the call was compiled for: a
        // method answering another type is converted, or gives that type's zero, so a larger
        // result never runs past the slot.
        const splicetype typeCompiled = site.m_typeDeclared;
        if (fCalled && typeCompiled != typeResult) {
            const vark vkCompiled = VarkFromSpliceType(typeCompiled);
            const int cbCompiled = VarkSize(vkCompiled);
            if (pbArea && cbCompiled > 0) {
                st.releaseList.ReleaseRange(pbArea, size_t(cbCompiled));
                CVariant var;
                if (typeResult != kSpliceTypeVoid)
                    var.AssignFromRaw(pbBlock, typeResult);
                if (typeResult != kSpliceTypeVoid && var.FConvertibleTo(typeCompiled)) {
                    var.StoreAs(pbArea, typeCompiled);
                    if (FVarkIsRef(vkCompiled))
                        ScriptValue::Retain(pbArea, vkCompiled);
                } else {
                    std::memset(pbArea, 0, size_t(cbCompiled));
                }
                var.Release();
            }
            if (FVarkIsRef(vkRegister) && ReadAt<void *>(pbBlock))
                ScriptValue::Release(pbBlock, vkRegister);
            vkRegister = vkCompiled;
        }
        const int cbResult = VarkSize(vkRegister);
        if (fCalled && typeCompiled == typeResult && pbArea && cbResult > 0) {
            st.releaseList.ReleaseRange(pbArea, size_t(cbResult));
            std::memcpy(pbArea, pbBlock, size_t(cbResult));
            if (FVarkIsRef(vkRegister)) {
                ScriptValue::Retain(pbArea, vkRegister);
                ScriptValue::Release(pbBlock, vkRegister);
            }
        }
        pstackScratch->PopMark();
        if (fCalled && FVarkIsRef(vkRegister) && pbArea)
            st.releaseList.SetKind(pbArea, vkRegister);
        vkRegister = 0;
    }
    if (pthread->m_waitKind == kSpliceWaitWaitable && vkResult != 0 && pbArea) {
        pthread->m_pvDelivery = pbArea;
        pthread->m_vkDelivery = vkResult;
    }
    if (FVarkIsRef(vkRegister) && pbArea)
        st.releaseList.SetKind(pbArea, vkRegister);
    return pbNext;
}

namespace {

// The argument block of a call from engine code: result slot, parameters, padding, then one
// not-supplied byte per optional parameter.
bool FPushArgBlock(CSpliceThread *pthread, splicetype typeResult, const SSpliceSignature *psig,
                   const void *const *apvArg)
{
    int cbAlign = 1;
    int cb = 0;
    const auto place = [&](splicetype type) {
        const int cbA = std::max(SpliceTypeAlign(type), 1);
        cbAlign = std::max(cbAlign, cbA);
        cb = (cb + cbA - 1) / cbA * cbA;
        const int ib = cb;
        cb += SpliceTypeSize(type);
        return ib;
    };
    const int ibResult = typeResult ? place(typeResult) : -1;
    const int cParam = psig ? psig->m_cParam : 0;
    std::vector<int> aryib(size_t(std::max(cParam, 0)));
    for (int i = 0; i < cParam; ++i)
        aryib[size_t(i)] = place(splicetype(psig->m_aParam[i].m_splicetype));
    const int cOptional = psig ? std::max(cParam - psig->m_cParamRequired, 0) : 0;
    const int cbPadded = (cb + cbAlign - 1) / cbAlign * cbAlign;
    const int cbFrame = cbPadded + cOptional;
    if (!FSpliceStackEnsure(pthread, uint64_t(cbFrame) + uint64_t(cbAlign)))
        return false;
    SSpliceValueStack &st = pthread->m_stack;
    uint8_t *pbBlock = PbAlignUp(st.pbTop, uintptr_t(cbAlign));
    std::memset(pbBlock, 0, size_t(cbFrame));
    st.pbFrameBase = pbBlock;
    st.pbTop = st.pbFrameEnd = pbBlock + cbFrame;
    (void)ibResult;
    for (int i = 0; i < cParam; ++i) {
        const splicetype type = splicetype(psig->m_aParam[i].m_splicetype);
        const void *pv = apvArg ? apvArg[i] : nullptr;
        if (pv) {
            const vark vk = VarkFromSpliceType(type);
            std::memcpy(pbBlock + aryib[size_t(i)], pv, size_t(SpliceTypeSize(type)));
            if (FVarkIsRef(vk)) {
                st.releaseList.SetKind(pbBlock + aryib[size_t(i)], vk);
                ScriptValue::Retain(pbBlock + aryib[size_t(i)], vk);
            }
        }
        if (i >= psig->m_cParamRequired)
            pbBlock[cbPadded + (i - psig->m_cParamRequired)] = pv ? 0 : 1;
    }
    return true;
}

} // namespace

const uint8_t *CSpliceThread::BeginCall(const CLambda &lam, splicetype typeResult,
                                        const SSpliceSignature *psig, const void *const *apvArg,
                                        void *pvResult, int startMode)
{
    m_tag = kTagNormal;
    AddRefSpliceEnv(lam.penv);
    ReleaseSpliceEnv(m_penvLimit);
    m_penvLimit = lam.penv;
    AddRefSpliceEnv(lam.penv);
    ReleaseSpliceEnv(m_penv);
    m_penv = lam.penv;
    if ((psig || typeResult) && !FPushArgBlock(this, typeResult, psig, apvArg)) {
        Abort();
        return nullptr;
    }
    if (!m_stack.pbBase && !FSpliceStackEnsure(this, 16)) {
        Abort();
        return nullptr;
    }
    SSpliceCallRecord *prec = PCallRecordPush();
    prec->tagSaved = m_tag;
    AddRefSpliceEnv(m_penv);
    AddRefSpliceEnv(m_penvLimit);
    prec->penv = m_penv;
    prec->penvLimit = m_penvLimit;
    SaveFrame(this, prec);
    AddObjectCtx(m_pobjSelf);
    CBasic *pobj = PSelfOf(m_penv);
    if (m_pctxNewest->m_pobj != pobj)
        ObjectCtxPushNewest(pobj);
    m_pvResult = pvResult;
    m_vkResult = typeResult ? VarkFromSpliceType(typeResult) : 0;
    m_pbInsn = lam.pbCode;
    switch (startMode) {
    case 0:
        SetWaitKind(kSpliceWaitHeld);
        return nullptr;
    case 1:
        SetWaitKind(kSpliceWaitGameClockRuns);
        return nullptr;
    case 2:
    case 3:
        SetRunState(kSpliceRunRunning);
        return nullptr;
    default:
        return lam.pbCode;
    }
}

void CSpliceThread::CallByHash(uint64_t hash, CSpliceEnv *penv, splicetype typeResult,
                               const SSpliceSignature *psig, const void *const *apvArg, void *pvResult,
                               int startMode)
{
    const uint8_t *pbVar = PSpliceSymbolFind(penv, hash, kVarkProc);
    if (!pbVar) {
        Abort();
        return;
    }
    CLambda lam;
    std::memcpy(&lam, pbVar, sizeof(lam));
    BeginCall(lam, typeResult, psig, apvArg, pvResult, startMode);
}
