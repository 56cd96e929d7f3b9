#pragma once

#include <atomic>
#include <cstdint>

// Threads of the platform library: a thread object with explicit start and join, per-thread
// name, stack size, priority and affinity, and helpers that act on a thread by its id.
// Violated preconditions (starting twice, joining an unstarted thread, null arguments) stop the
// process: they are programming errors, not input errors.
namespace ksd::Platform {

// The function a thread runs: one pointer argument, an integer result.
using ThreadEntry = int (*)(void *);

constexpr int s_cchThreadName = 32; // bytes of a name field, terminator included

// The part of a thread the operating system fills in. Written by the creating thread; the new
// thread reads entry, arg and name and writes its id before it runs anything.
struct ThreadHandle
{
    uint64_t hThread;  // opaque system handle, 0 when no thread exists
    uint32_t threadId; // system-wide thread id
    ThreadEntry entry;
    void *arg;
    char name[s_cchThreadName];     // at most 31 used, always terminated
    std::atomic<int32_t> startGate; // hand-shake between creator and the new thread
};

// Creation parameters; the engine keeps a static table of them (the thread presets).
struct ThreadParams
{
    uint64_t stackSize;         // bytes; 0 = default
    uint64_t affinityMask;      // bit i = processor i; 0 = unchanged
    int32_t priority;           // -2 lowest .. 2 highest, -15 idle, 15 time-critical; 0 = unchanged
    int32_t reserved;           // read by nothing
    char name[s_cchThreadName]; // empty = "KsdPlatformThread"
};
static_assert(sizeof(ThreadParams) == 56, "thread presets are stored as 56-byte records");

// A thread object. Owned and used by one thread (configure, start, join, destroy); the started
// thread only sets the "returned" bit of state when its entry returns.
class Thread
{
public:
    static constexpr uint8_t s_bStateStarted = 1;
    static constexpr uint8_t s_bStateReturned = 2;

    Thread();
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // Only while not started.
    void SetParams(const ThreadParams *pparams);
    void Configure(uint64_t stackSize, uint64_t affinityMask, int32_t priority, uint32_t ignored,
                   const char *pszName);

    // Starts the thread running entry(arg); starting a started thread is fatal.
    void Start(ThreadEntry entry, void *arg);
    // Waits for the thread and releases it; the object may then be started again.
    void Join();

    // Entry of every thread object: runs the user entry and marks it returned.
    static int Run(void *pvThread);
    static uint32_t Id(const ThreadHandle *phandle);

    ThreadHandle handle;
    ThreadParams params;
    ThreadEntry userEntry;
    void *userArg;
    std::atomic<uint8_t> state; // s_bStateStarted | s_bStateReturned
};

// 0 on success, -1 on failure (no thread, or its priority or affinity could not be applied, in
// which case it never runs entry). pparams may be null.
int ThreadCreate(ThreadHandle *phandle, const ThreadParams *pparams, ThreadEntry entry, void *arg);
void ClearThreadHandle(ThreadHandle *phandle);
// Waits for the thread to end and releases its handle.
void WaitThreadHandle(ThreadHandle *phandle);

void SetThreadAffinityById(uint32_t threadId, uint64_t affinityMask);
// priority: one of -15, -2 .. 2, 15.
void SetThreadPriorityById(uint32_t threadId, int32_t priority);
uint32_t CurrentThreadId();

// The scheduler value a priority level maps to (a nice value: lower runs first), relative to
// the process's own; exposed for tests. False for a value that is no priority level.
bool FNiceFromPriority(int32_t priority, int niceBase, int *pnice);

} // namespace ksd::Platform
