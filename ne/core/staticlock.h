#pragma once

#include <cstdint>

// A critical section for a global object that any code may enter, including initialisers of
// other source files that run before this lock's own constructor. Static storage starts
// zeroed, so the flag is clear until the first user (Enter or the constructor) initialises
// the section; the constructor then finds the flag set and leaves the section alone.
// Recursive: the owning thread may enter again. Only for objects of static storage (or
// storage zeroed before use): elsewhere the flag would start undefined.
class CStaticLock
{
public:
    // Out of line: it must read the flag an earlier user may have set.
    CStaticLock();
    // Deletes the section only when it was initialised; the flag is cleared.
    ~CStaticLock();
    CStaticLock(const CStaticLock &) = delete;
    CStaticLock &operator=(const CStaticLock &) = delete;

    // Initialises the section when the flag is clear; the first user calls it, on the one
    // thread that runs the static registration or before any other thread can reach the lock.
    void Init();
    void Enter();
    // False without waiting when another thread holds the section.
    bool FTryEnter();
    void Leave();

    bool FInitialised() const { return m_fInit != 0; }

private:
    static constexpr int s_cbSection = 64;

    alignas(8) unsigned char m_abSection[s_cbSection]; // the platform's mutex, in place
    uint8_t m_fInit;                                   // never written by the constructor when set
};

// Holds a static lock for one scope.
class CStaticLockScope
{
public:
    explicit CStaticLockScope(CStaticLock *plock) : m_plock(plock) { m_plock->Enter(); }
    ~CStaticLockScope() { m_plock->Leave(); }
    CStaticLockScope(const CStaticLockScope &) = delete;
    CStaticLockScope &operator=(const CStaticLockScope &) = delete;

private:
    CStaticLock *m_plock;
};
