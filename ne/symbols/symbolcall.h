#pragma once

#include <cstdint>
#include <vector>

class CBasic;
struct SBuiltinSymbol;
struct SSpliceSignature;

// Offsets of a method's packed argument block: the result at 0 (its type's
// size, none for void), then each parameter at the next multiple of its
// type's alignment. Fills aib[i] for each parameter (when aib is not null)
// and returns the block's size.
int32_t CbSpliceArgBlock(int32_t typeResult, const SSpliceSignature *psig, int32_t *aib);

// One argument of a compiled call, in the order of its compiled block.
struct SSpliceCompiledArg
{
    uint64_t m_hash;
    int32_t m_splicetype;
};

// How a compiled call reaches its method: directly (the compiled block is the
// method's), through an adapter that rebuilds the block, or not at all (the
// result slot gets the zero value of the expected type).
enum callbindk : int32_t
{
    callbindkNone,
    callbindkDirect,
    callbindkAdapted,
};

struct SSpliceCallBinding
{
    callbindk m_callbindk = callbindkNone;
    const SBuiltinSymbol *m_psym = nullptr;
    int32_t m_typeResult = 0;     // the compiled call's expected result
    int32_t m_cbCompiled = 0;     // size of the compiled block
    int32_t m_cbMethod = 0;       // size of the method's block
    uint32_t m_grfRequired = 0;   // bits the method's block must carry
    struct SMove
    {
        int32_t m_iArg;   // compiled argument, -1 when none matches
        int32_t m_ibFrom; // offset in the compiled block
        int32_t m_ibTo;   // offset in the method's block
        int32_t m_typeFrom;
        int32_t m_typeTo;
    };
    std::vector<SMove> m_amove; // one per parameter (adapted calls only)
};

// Binds a compiled call to record psym (null when the link found none): direct
// when every parameter's name sits at its position with its type, no argument
// is left over and the result types agree; else through an adapter.
SSpliceCallBinding BindSpliceCall(const SBuiltinSymbol *psym, const SSpliceCompiledArg *aarg, int32_t cArg,
                                  int32_t typeResult);

// Runs a bound call on pbasic with the compiled block and its supplied bits
// (bit i for compiled argument i). False when a required parameter is missing:
// the caller aborts the script thread as a script error; nothing was called
// and the result slot holds the zero value. The method's result is converted
// into the compiled slot, never written past it.
bool FRunSpliceCall(const SSpliceCallBinding &bind, CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
