#include "ne/script/signalargsthunk.h"

#include "ne/core/hashname.h"
#include "ne/core/slotheap.h"
#include "ne/damage/blackboard.h"
#include "ne/script/signalargs.h"
#include "ne/script/signaldesc.h"
#include "ne/script/slotheaps.h"

extern const uint32_t g_cbCSignalArgsThunk = sizeof(CSignalArgsThunk);

namespace {

// The reflected enum of the signal numbers.
constexpr int32_t kiEnumSignal = 154;

} // namespace

CSignalArgsThunk::CSignalArgsThunk(int32_t signalNumber, CSignalArgs *pargs)
    : m_signalNumber(signalNumber), m_pargs(pargs)
{
    if (pargs)
        pargs->thunk = this;
}

CSignalArgsThunk::~CSignalArgsThunk()
{
    if (m_pargs && m_pargs->thunk == this)
        m_pargs->thunk = nullptr;
    m_pargs = nullptr;
    DropObjectRef(reinterpret_cast<CBasic **>(&m_pblackboardValues));
}

void *CSignalArgsThunk::operator new(size_t cb) noexcept
{
    if (cb > g_slotheapSignalArgsThunk.m_cbStride)
        return nullptr;
    return g_slotheapSignalArgsThunk.PvAlloc();
}

void CSignalArgsThunk::operator delete(void *pv) noexcept
{
    if (pv)
        g_slotheapSignalArgsThunk.Free(pv);
}

CBlackboard *CSignalArgsThunk::PValues()
{
    if (m_pblackboardValues)
        return m_pblackboardValues;
    CBlackboard *pblackboard = new CBlackboard(nullptr);
    if (!pblackboard)
        return nullptr;
    TakeObjectRef(reinterpret_cast<CBasic **>(&m_pblackboardValues), pblackboard);

    CBlackboard::SFactPair apair[1 + SSignalDesc::s_cArgMax];
    int cpair = 0;
    apair[cpair].key = uint64_t(HashName("signal"));
    apair[cpair++].value.AssignEnum(kiEnumSignal, m_signalNumber);
    const SSignalDesc *pdesc = PSignalDesc(m_signalNumber);
    if (pdesc && m_pargs) {
        for (int i = 0; i < pdesc->cArg && i < m_pargs->count; ++i) {
            apair[cpair].key = pdesc->ahashArg[i];
            apair[cpair++].value = m_pargs->args[i];
        }
    }
    pblackboard->ValuesMerge(apair, cpair);
    return pblackboard;
}
