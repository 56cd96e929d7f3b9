#pragma once

#include <cstdint>

constexpr int kcbWqwebPage = 512;
constexpr int kcWqwebPage = 640; // pages of all bodies and responses together

// One page of a web API request's body or response, from the one page heap.
struct SWqwebPage
{
    SWqwebPage *m_pNext;
    uint8_t m_ab[kcbWqwebPage];
};
static_assert(sizeof(SWqwebPage) == 520);

// The page heap, shared by the main thread and the request worker: null when all pages are
// in use. Any thread.
SWqwebPage *PAllocWqwebPage();
// Gives a chain of pages back.
void FreeWqwebPages(SWqwebPage *ppageFirst);
int32_t CWqwebPagesUsed();

// Appends bytes to a chain of pages, taking a new page when the last is full.
class CWqwebPageWriter
{
public:
    CWqwebPageWriter() = default;
    ~CWqwebPageWriter() { Reset(); }
    CWqwebPageWriter(const CWqwebPageWriter &) = delete;
    CWqwebPageWriter &operator=(const CWqwebPageWriter &) = delete;

    // False when no page was free; the bytes written before stay.
    bool FWrite(const void *pv, uint64_t cb);
    // The pages go back to the heap.
    void Reset();
    // The chain leaves the writer, which is then empty.
    SWqwebPage *PDetach();

    SWqwebPage *m_ppageFirst = nullptr;
    SWqwebPage *m_ppageLast = nullptr;
    uint64_t m_cb = 0;
};

// Reads a chain of pages front to back. An owning reader gives its pages back when reset; a
// borrowing one only forgets them.
class CWqwebPageReader
{
public:
    CWqwebPageReader() = default;
    ~CWqwebPageReader() { Reset(); }
    CWqwebPageReader(const CWqwebPageReader &) = delete;
    CWqwebPageReader &operator=(const CWqwebPageReader &) = delete;

    void Attach(SWqwebPage *ppageFirst, uint64_t cb, bool fOwned);
    // Up to cb of the next bytes; the count read.
    uint64_t CbRead(void *pv, uint64_t cb);
    void Reset();

    SWqwebPage *m_ppageFirst = nullptr;
    SWqwebPage *m_ppageCur = nullptr;
    uint64_t m_ib = 0; // bytes read
    uint64_t m_cb = 0;
    bool m_fOwned = false;
};
