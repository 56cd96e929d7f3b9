#include "ne/core/staticlock.h"

#include <pthread.h>

static_assert(sizeof(pthread_mutex_t) <= 64, "the section storage must hold the platform mutex");
static_assert(alignof(pthread_mutex_t) <= 8, "the section storage must be aligned for the mutex");

namespace {

pthread_mutex_t *PMutex(unsigned char *pb)
{
    return reinterpret_cast<pthread_mutex_t *>(pb);
}

} // namespace

CStaticLock::CStaticLock()
{
    // The compiler may treat an object's storage as undefined when its constructor starts;
    // the barrier makes it read the flag that an earlier user stored.
    asm volatile("" : : "r"(this) : "memory");
    Init();
}

void CStaticLock::Init()
{
    if (m_fInit)
        return;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(PMutex(m_abSection), &attr);
    pthread_mutexattr_destroy(&attr);
    m_fInit = 1;
}

CStaticLock::~CStaticLock()
{
    if (!m_fInit)
        return;
    pthread_mutex_destroy(PMutex(m_abSection));
    m_fInit = 0;
    // Keep the store: a lock may be destroyed before its last users, which then find the
    // flag clear and initialise it afresh.
    asm volatile("" : : "r"(this) : "memory");
}

void CStaticLock::Enter()
{
    Init();
    pthread_mutex_lock(PMutex(m_abSection));
}

bool CStaticLock::FTryEnter()
{
    Init();
    return pthread_mutex_trylock(PMutex(m_abSection)) == 0;
}

void CStaticLock::Leave()
{
    pthread_mutex_unlock(PMutex(m_abSection));
}
