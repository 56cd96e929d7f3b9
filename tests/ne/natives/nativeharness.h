#pragma once

// Calls a built-in method's handler the ways the interpreter does: directly on a block packed
// in the method's own layout, or through a call-site record from a compiled block in the
// script's layout (marshalled), run by the interpreter on a script thread.

#include "ne/script/splicetype.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CBasic;
struct SBuiltinSymbol;

class CNativeHarness
{
public:
    // The record of that name visible in class cid; the test fails when there is none.
    CNativeHarness(int32_t cid, const char *pszName);
    // A record the test made itself (a probe method with a signature of its own).
    explicit CNativeHarness(const SBuiltinSymbol *psym);

    int32_t Ib(int32_t iParam) const { return m_aib[size_t(iParam)]; }
    int32_t CbBlock() const { return m_cbBlock; }
    uint8_t *PbBlock() { return m_ab; }
    const SBuiltinSymbol *PSym() const { return m_psym; }

    // Writes parameter iParam and sets its supplied bit.
    template <class T> void Arg(int32_t iParam, const T &t)
    {
        std::memcpy(m_ab + Ib(iParam), static_cast<const void *>(&t), sizeof(T));
        m_grf |= 1u << iParam;
    }
    template <class T> T Param(int32_t iParam) const
    {
        T t;
        std::memcpy(static_cast<void *>(&t), m_ab + Ib(iParam), sizeof(T));
        return t;
    }
    template <class T> T Result() const
    {
        T t;
        std::memcpy(static_cast<void *>(&t), m_ab, sizeof(T));
        return t;
    }

    // The direct form: the handler runs on the block in place with the supplied bits.
    void CallDirect(CBasic *pbasic);

    // One argument of a compiled call: its name, its script type and its bytes.
    struct SArg
    {
        std::string strName;
        splicetype type;
        std::vector<uint8_t> ab;
    };

    // The marshalled form: a compiled call with these arguments (all supplied) and result type
    // runs on a script thread through the call-site record the link builds (or, when the
    // compiled call agrees with the method, through the direct instruction). The first cbOut
    // bytes of the result slot are copied to pvOut. False when the thread did not return
    // (it was aborted).
    // A handler given as pfn runs in place of the record's (a probe of what arrives).
    // grfSupplied (bit i for compiled argument i) says which arguments the call supplies.
    using PfnHandler = void (*)(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
    bool FCallCompiled(CBasic *pbasic, const std::vector<SArg> &aryarg, splicetype typeResult, void *pvOut,
                       int32_t cbOut, bool *pfMarshalled = nullptr, PfnHandler pfn = nullptr,
                       uint32_t grfSupplied = ~0u);

private:
    const SBuiltinSymbol *m_psym = nullptr;
    std::vector<int32_t> m_aib;
    int32_t m_cbBlock = 0;
    uint32_t m_grf = 0;
    alignas(16) uint8_t m_ab[512] = {};
};

// Assembles the program text with the handler as its thunk "native" and runs it on a new script
// thread with a result of typeResult, copied to pvResult (64 bytes). False when the thread did not
// return (it was aborted).
bool FRunNativeProgram(const std::string &strProgram, void (*pfnNative)(CBasic *, void *, uint32_t),
                       splicetype typeResult, void *pvResult);

// One argument of a compiled call, its bytes copied from t.
template <class T> CNativeHarness::SArg CompiledArg(const char *pszName, splicetype type, const T &t)
{
    CNativeHarness::SArg arg{pszName, type, std::vector<uint8_t>(sizeof(T))};
    std::memcpy(arg.ab.data(), static_cast<const void *>(&t), sizeof(T));
    return arg;
}
