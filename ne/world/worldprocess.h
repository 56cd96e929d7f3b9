#pragma once

#include <cstdint>

class CBasic;
struct SVec4;

// A long world operation that spans many frames (a warp, the start-up splash sequence). The
// world keeps them in one queue and gives the front one Update once a frame until it reports
// that it has finished; then the queue calls its callback and destroys it. Main thread.
class CWorldProcess
{
public:
    // Called with (object link, argument) once the process has finished.
    using PFNCALLBACK = void (*)(CBasic *pbasicLink, int64_t arg);

    CWorldProcess() = default;
    CWorldProcess(const CWorldProcess &) = delete;
    CWorldProcess &operator=(const CWorldProcess &) = delete;
    // Unlinks the object link.
    virtual ~CWorldProcess();

    // True while the process still runs.
    virtual bool Update() = 0;
    // A process of higher priority was started; the process decides how to wind down.
    virtual void Abort();
    virtual void SetViewReset(int32_t level, const SVec4 &vecLook);
    virtual bool FIsRunning() const;
    virtual const char *GetStateName() const = 0;

    // Watches pbasic weakly: the link becomes null when the object dies.
    void SetObjectLink(CBasic *pbasic);

    int32_t m_priority = 0; // 0 for warps; higher values outrank lower ones
    uint8_t m_fAbort = 0;
    PFNCALLBACK m_pfnCallback = nullptr; // may be null
    CBasic *m_pbasicLink = nullptr;      // weak: registered in the target's back-pointer set
    int64_t m_arg = 0;                   // the callback's second argument
    uint8_t m_bCallback = 0;             // kept with the callback
};
