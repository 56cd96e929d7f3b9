#include "ne/core/ary.h"
#include "ne/core/heap.h"
#include "ne/core/str.h"

#include <cstdio>
#include <cstring>

namespace {

// Results up to 511 characters never touch the heap.
constexpr size_t kcbFormatLocal = 512;
constexpr uint64_t kcbFormatAlign = 16;

} // namespace

void CStr::Format(CStr *pstrOut, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pstrOut, pszFormat, args);
    va_end(args);
}

void CStr::FormatV(CStr *pstrOut, const char *pszFormat, va_list args)
{
    if (!pszFormat) {
        *pstrOut = CStr();
        return;
    }
    char achLocal[kcbFormatLocal];
    char *pch = achLocal;
    char *pchHeap = nullptr;
    size_t cb = kcbFormatLocal;
    int cch;
    for (;;) {
        va_list argsTry;
        va_copy(argsTry, args);
        cch = std::vsnprintf(pch, cb, pszFormat, argsTry);
        va_end(argsTry);
        // A formatter error would not go away with a larger buffer.
        if (cch < 0 || static_cast<size_t>(cch) < cb)
            break;
        while (cb <= static_cast<size_t>(cch))
            cb *= 2;
        MemFree(pchHeap);
        pchHeap = static_cast<char *>(PvAllocAligned(cb, kcbFormatAlign));
        if (!pchHeap)
            FatalOutOfMemory(cb, "format buffer");
        pch = pchHeap;
    }
    if (cch <= 0) {
        *pstrOut = CStr();
    } else {
        CStr str = CStrZeroed(static_cast<uint64_t>(cch));
        std::memcpy(str.PchMakeUnique(), pch, static_cast<size_t>(cch));
        *pstrOut = static_cast<CStr &&>(str);
    }
    MemFree(pchHeap);
}
