// The signal waitable: completes when a numbered engine signal fires with fitting arguments.

#include "ne/object/objectreference.h"
#include "ne/reflect/classrec.h"
#include "ne/script/signalargs.h"
#include "ne/script/signalargsthunk.h"
#include "ne/script/signaldesc.h"
#include "ne/script/splicelist.h"
#include "ne/script/spliceops.h"
#include "ne/script/splicethread.h"
#include "ne/script/splicewaitable.h"

#include <algorithm>

namespace {

constexpr int32_t kSignalMessage = 163;
constexpr int32_t kiArgMessagePayload = 1;

bool FClassTypeCode(splicetype type)
{
    return (type & kSpliceTypeListBit) == 0 && (type & kSpliceTypeKindMask) == kSpliceTypeObjectBit;
}

bool FEnumTypeCode(splicetype type)
{
    return (type & kSpliceTypeListBit) == 0 && (type & kSpliceTypeKindMask) == kSpliceTypeEnumBit;
}

// The awaited signal's descriptor with an argument at iArg, or null.
const SSignalDesc *PDescWithArg(int32_t signalNumber, int32_t iArg)
{
    const SSignalDesc *pdesc = PSignalDesc(signalNumber);
    return pdesc && iArg >= 0 && iArg < pdesc->cArg ? pdesc : nullptr;
}

} // namespace

CSpliceWaitableSignal::~CSpliceWaitableSignal()
{
    m_avarFilter.clear();
    for (CBasic *&pobj : m_apobjFilter) {
        if (pobj)
            pobj->referrers.Remove(&pobj);
    }
    m_referrers.DetachReferrers(this);
    UnsubscribeAll();
}

void CSpliceWaitableSignal::Release()
{
    if (--m_cRef == 0) {
        m_liveTag = 0;
        delete this;
    }
}

bool CSpliceWaitableSignal::WaitOn(CSpliceThread *pthread)
{
    CSpliceWaitable::WaitOn(pthread);
    if (!m_fSubscribed && pthread && pthread->m_runState != kSpliceRunDead && m_fValid) {
        for (int32_t i = 0; i < m_csignal; ++i)
            Subscribe(m_asignal[i]);
        m_fSubscribed = 1;
        AddRef();
    }
    return false;
}

void CSpliceWaitableSignal::OnLastWaiterLeft()
{
    if (!m_fSubscribed)
        return;
    UnsubscribeAll();
    m_fSubscribed = 0;
    Release();
}

void CSpliceWaitableSignal::AddSignals(int32_t c, const int32_t *asignal)
{
    if (c < 0 || m_csignal + c > kcSignalAwaitedMax) {
        m_fValid = 0;
        return;
    }
    for (int32_t i = 0; i < c; ++i)
        m_asignal[m_csignal++] = asignal[i];
}

void CSpliceWaitableSignal::MapSignalArg(splicetype type, int32_t iArg)
{
    if (type != kSpliceResultSignalNumber && type != kSpliceResultSignalArgs) {
        for (int32_t i = 0; i < m_csignal; ++i) {
            const SSignalDesc *pdesc = PDescWithArg(m_asignal[i], iArg);
            if (!pdesc || type == -1) {
                m_fValid = 0;
                return;
            }
            const splicetype typeArg = pdesc->atypeArg[iArg];
            const bool fFits = typeArg == type || (typeArg == kSpliceTypeCid && type == kSpliceTypeInt) ||
                               (FEnumTypeCode(typeArg) && type == kSpliceTypeInt) || FClassTypeCode(typeArg);
            if (!fFits) {
                m_fValid = 0;
                return;
            }
        }
    }
    m_typeResult = type;
    m_iArgResult = uint8_t(iArg);
}

void CSpliceWaitableSignal::BindSignalArgs(const CBasic *const *apobj, int32_t cobj, int32_t iArg)
{
    if (cobj <= 0)
        return;
    m_iArgFilter = uint8_t(iArg);
    for (int32_t i = 0; i < m_csignal; ++i) {
        const SSignalDesc *pdesc = PDescWithArg(m_asignal[i], iArg);
        if (!pdesc || !FClassTypeCode(pdesc->atypeArg[iArg]))
            m_fValid = 0;
    }
    // Registered slots must not move: room first, then the registrations.
    const size_t iFirst = m_apobjFilter.size();
    for (CBasic *&pobj : m_apobjFilter) {
        if (pobj)
            pobj->referrers.Remove(&pobj);
    }
    m_apobjFilter.reserve(iFirst + size_t(cobj));
    for (int32_t i = 0; i < cobj; ++i)
        m_apobjFilter.push_back(const_cast<CBasic *>(apobj[i]));
    for (CBasic *&pobj : m_apobjFilter) {
        if (pobj)
            pobj->referrers.Add(&pobj);
    }
}

void CSpliceWaitableSignal::BindSignalValues(const CVariant *avar, int32_t cvar, int32_t iArg)
{
    if (cvar <= 0)
        return;
    m_iArgFilter = uint8_t(iArg);
    for (int32_t i = 0; i < m_csignal; ++i) {
        const SSignalDesc *pdesc = PSignalDesc(m_asignal[i]);
        if (!pdesc || pdesc->cArg == 0)
            continue;
        if (iArg < 0 || iArg >= pdesc->cArg || pdesc->atypeArg[iArg] != avar[0].TypeCode() ||
            FVarkIsRef(VarkFromSpliceType(pdesc->atypeArg[iArg])))
            m_fValid = 0;
    }
    m_avarFilter.insert(m_avarFilter.end(), avar, avar + cvar);
}

void CSpliceWaitableSignal::OnObjectSwap(CBasic *pobjOld, CBasic *pobjNew)
{
    for (CBasic *&pobj : m_apobjFilter) {
        if (pobj != pobjOld || !pobjOld)
            continue;
        pobjOld->referrers.Remove(&pobj);
        pobj = pobjNew;
        if (pobjNew)
            pobjNew->referrers.Add(&pobj);
    }
}

void CSpliceWaitableSignal::OnSignal(int32_t signalNumber, CSignalArgs *pargs)
{
    if (!m_apobjFilter.empty()) {
        CBasic *pobjArg = pargs->ArgObject(m_iArgFilter);
        const bool fMatch =
            pobjArg && std::any_of(m_apobjFilter.begin(), m_apobjFilter.end(), [pobjArg](CBasic *pobj) {
                return pobj == pobjArg || (pobj && FClassIdIsA(pobj->ClassId(), kcidObjectReference) &&
                                           static_cast<CObjectReference *>(pobj)->PTarget() == pobjArg);
            });
        if (!fMatch)
            return;
    }
    if (!m_avarFilter.empty()) {
        if (m_iArgFilter >= pargs->count)
            return;
        const CVariant &var = pargs->args[m_iArgFilter];
        if (std::none_of(m_avarFilter.begin(), m_avarFilter.end(),
                         [&var](const CVariant &v) { return var.FEqual(v); }))
            return;
    }
    if (signalNumber == kSignalMessage && m_nUser != -1 &&
        (pargs->count <= kiArgMessagePayload || int64_t(pargs->args[kiArgMessagePayload].payload) != m_nUser))
        return;
    const bool fWasSubscribed = m_fSubscribed != 0;
    if (fWasSubscribed) {
        UnsubscribeAll();
        m_fSubscribed = 0;
    }
    if (m_typeResult != -1)
        TakeSignalResult(signalNumber, pargs);
    // The subscription's reference keeps the waitable alive through the completion.
    Complete(kSpliceOutcomeRunNow);
    if (fWasSubscribed)
        Release();
}

void CSpliceWaitableSignal::TakeSignalResult(int32_t signalNumber, CSignalArgs *pargs)
{
    const vark vk =
        VarkFromSpliceType(m_typeResult == kSpliceResultSignalNumber ? kSpliceTypeInt : m_typeResult);
    const int i = m_iArgResult;
    switch (vk) {
    case kVarkBool: {
        const uint8_t f = pargs->ArgInt(i) != 0;
        SetResult(&f, vk);
        break;
    }
    case kVarkInt:
    case kVarkEnum: {
        const int32_t n = m_typeResult == kSpliceResultSignalNumber ? signalNumber : pargs->ArgInt(i);
        SetResult(&n, vk);
        break;
    }
    case kVarkOid:
    case kVarkTbid:
    case kVarkAnid: {
        const uint64_t u = i < pargs->count ? pargs->args[i].payload : ~0ull;
        SetResult(&u, vk);
        break;
    }
    case kVarkList: {
        CSpliceList *plist =
            i < pargs->count ? reinterpret_cast<CSpliceList *>(uintptr_t(pargs->args[i].payload)) : nullptr;
        SetResult(&plist, vk);
        break;
    }
    case kVarkObject: {
        CBasic *pobj = nullptr;
        if (m_typeResult == kSpliceResultSignalArgs) {
            pobj = pargs->thunk ? pargs->thunk : new CSignalArgsThunk(signalNumber, pargs);
        } else {
            pobj = pargs->ArgObject(i);
        }
        SetResult(&pobj, vk);
        break;
    }
    default:
        break;
    }
}

const uint8_t *PbOpWaitSignal(CSpliceThread *pthread, const uint8_t *pw)
{
    const uint8_t *q0 = PbAlignUp(pw + 8, 8);
    const int32_t signalNumber = ReadAt<int32_t>(pw + 4);
    const uint64_t hashFilter = ReadAt<uint64_t>(q0), hashResult = ReadAt<uint64_t>(q0 + 8);
    const splicetype typeFilter = splicetype(uint16_t(pw[2] | pw[3] << 8));
    uint8_t *t = pthread->m_stack.pbTop;
    CSpliceWaitableSignal *pwait = new CSpliceWaitableSignal;
    pwait->AddRef();
    pwait->AddSignal(signalNumber);
    int32_t iArgFilter = 255;
    if (const SSignalDesc *pdesc = PSignalDesc(signalNumber)) {
        for (int32_t i = pdesc->cArg - 1; i >= 0; --i) {
            if (pdesc->ahashArg[i] == hashFilter)
                iArgFilter = i;
        }
        for (int32_t i = 0; i < pdesc->cArg; ++i) {
            if (pdesc->ahashArg[i] == hashResult) {
                pwait->MapSignalArg(pdesc->atypeArg[i], i);
                break;
            }
        }
    }
    if (typeFilter != 0) {
        const uint8_t *pbValue = t - SpliceTypeSize(typeFilter);
        const splicetype typeElement = typeFilter & ~kSpliceTypeListBit;
        const bool fList = (typeFilter & kSpliceTypeListBit) != 0;
        const CSpliceList *plist = fList ? ReadAt<CSpliceList *>(pbValue) : nullptr;
        if (FClassTypeCode(typeElement)) {
            if (!fList) {
                CBasic *pobj = ReadAt<CBasic *>(pbValue);
                pwait->BindSignalArgs(&pobj, 1, iArgFilter);
            } else if (plist) {
                pwait->BindSignalArgs(static_cast<const CBasic *const *>(plist->data), plist->count,
                                      iArgFilter);
            }
        } else {
            std::vector<CVariant> avar(fList ? size_t(plist ? plist->count : 0) : 1);
            for (size_t i = 0; i < avar.size(); ++i)
                avar[i].AssignFromRaw(fList ? plist->PvAt(int(i)) : pbValue, typeElement);
            pwait->BindSignalValues(avar.data(), int32_t(avar.size()), iArgFilter);
        }
    }
    pwait->WaitOn(pthread);
    const vark vkResult =
        pwait->m_typeResult == -1
            ? 0
            : VarkFromSpliceType(pwait->m_typeResult == kSpliceResultSignalNumber ? kSpliceTypeInt
                                 : pwait->m_typeResult == kSpliceResultSignalArgs
                                     ? splicetype(kSpliceTypeObjectBit | kcidSignalArgsThunk)
                                     : pwait->m_typeResult);
    if (vkResult != 0) {
        pthread->m_pvDelivery = t - pw[1];
        pthread->m_vkDelivery = vkResult;
        if (FVarkIsRef(vkResult))
            pthread->m_stack.releaseList.SetKind(t - pw[1], vkResult);
    }
    pwait->Release();
    return q0 + 16;
}
