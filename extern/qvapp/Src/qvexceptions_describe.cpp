#include "extern/qvapp/Src/qvexceptions_impl.h"

#include <cstring>

namespace qv {
namespace {

// A fault this close to the stack pointer ran into the end of the stack.
constexpr uint64_t kcbStackOverflowReach = 65536;

struct SExceptionText
{
    uint32_t code;
    const char *pszText;
};

constexpr SExceptionText kaExceptionText[] = {
    {0xC0000005, "Access violation"},
    {0x80000002, "Data misalignment"},
    {0x80000003, "A breakpoint was encountered"},
    {0x80000004, "Single step"},
    {0xC000008C, "Array bounds exceeded"},
    {0xC000008D, "Floating point denormal"},
    {0xC000008E, "Floating point division by zero"},
    {0xC000008F, "Floating point inexact result"},
    {0xC0000090, "Floating point invalid operation"},
    {0xC0000091, "Floating point overflow"},
    {0xC0000092, "Floating point stack overflow or underflow"},
    {0xC0000093, "Floating point underflow"},
    {0xC0000094, "Integer divide by zero"},
    {0xC0000095, "Integer overflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC0000006, "Page error"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000025, "Non continuable"},
    {0xC00000FD, "Stack overflow"},
    {0xC0000026, "Invalid disposition"},
    {0x80000001, "Guard page"},
    {0xC0000008, "Invalid handle"},
};

// The exception code of each signal code that has one.
struct SSignalCode
{
    int signo;
    int signalCode;
    uint32_t code;
};

constexpr SSignalCode kaSignalCode[] = {
    {SIGBUS, BUS_ADRALN, 0x80000002}, {SIGBUS, BUS_ADRERR, 0xC0000006}, {SIGBUS, BUS_OBJERR, 0xC0000006},
    {SIGFPE, FPE_INTDIV, 0xC0000094}, {SIGFPE, FPE_INTOVF, 0xC0000095}, {SIGFPE, FPE_FLTDIV, 0xC000008E},
    {SIGFPE, FPE_FLTOVF, 0xC0000091}, {SIGFPE, FPE_FLTUND, 0xC0000093}, {SIGFPE, FPE_FLTRES, 0xC000008F},
    {SIGFPE, FPE_FLTINV, 0xC0000090}, {SIGFPE, FPE_FLTSUB, 0xC000008C}, {SIGILL, ILL_PRVOPC, 0xC0000096},
    {SIGILL, ILL_PRVREG, 0xC0000096}, {SIGILL, ILL_ILLOPC, 0xC000001D}, {SIGILL, ILL_ILLOPN, 0xC000001D},
    {SIGILL, ILL_ILLADR, 0xC000001D}, {SIGILL, ILL_ILLTRP, 0xC000001D}, {SIGILL, ILL_COPROC, 0xC000001D},
    {SIGILL, ILL_BADSTK, 0xC000001D},
};

} // namespace

uint32_t ExceptionCodeOfSignal(int signo, int signalCode, uint64_t faultAddress, uint64_t stackPointer)
{
    if (signo == SIGSEGV) {
        const uint64_t cbDistance =
            faultAddress > stackPointer ? faultAddress - stackPointer : stackPointer - faultAddress;
        const bool fNearStack = stackPointer && cbDistance <= kcbStackOverflowReach;
        return fNearStack ? kExceptionStackOverflow : kExceptionAccessViolation;
    }
    for (const SSignalCode &entry : kaSignalCode)
        if (entry.signo == signo && entry.signalCode == signalCode)
            return entry.code;
    return kExceptionFatalAppExit;
}

const char *PszExceptionText(uint32_t code)
{
    for (const SExceptionText &entry : kaExceptionText)
        if (entry.code == code)
            return entry.pszText;
    return nullptr;
}

void QvExceptionsImpl::DescribeException(std::string *pText, const SQvExceptionPointers &ex)
{
    if (const char *pszText = PszExceptionText(ex.code)) {
        *pText = pszText;
        return;
    }
    // The system's own words for the signal stand in for its message table.
    const char *pszSystem = ex.signal ? strsignal(ex.signal) : nullptr;
    *pText = pszSystem && pszSystem[0] ? pszSystem : "Unknown exception";
}

} // namespace qv
