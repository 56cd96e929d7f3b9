#pragma once

#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/standin/steam/steam.h"

// Callback objects of the Steam service and typed access to the Steam entry table. Private to
// the platform layer. The client runs a callback on the pump thread, which only copies the
// payload into the service's queue; the service dispatches it on the main thread in Update.
namespace qv {

// The interface behind an accessor entry, or null (no table, no entry, or the client refuses).
template <class I> I *PSteamInterface(const SQvSteamApiTable *papi, QvSteamApiEntry entry)
{
    if (!papi || !papi->apfn[entry])
        return nullptr;
    return static_cast<I *>(reinterpret_cast<steam::PfnAccessor>(papi->apfn[entry])());
}

// The function of an entry, cast to its type; null when the entry is empty.
template <class F> F PfnSteamEntryOf(const SQvSteamApiTable *papi, QvSteamApiEntry entry)
{
    return papi ? reinterpret_cast<F>(papi->apfn[entry]) : nullptr;
}

namespace Steam {

class CallbackBase : public steam::CCallbackBase
{
public:
    explicit CallbackBase(IQvSteam *psteam) : m_psteam(psteam) {}
    CallbackBase(const CallbackBase &) = delete;
    CallbackBase &operator=(const CallbackBase &) = delete;
    // Drops the deliveries still queued for this object while its service lives.
    virtual ~CallbackBase();

    void Run(void *pvParam, bool fIoFailure, uint64_t hCall) override
    {
        if (m_psteam)
            m_psteam->QueueCallResult(this, pvParam, fIoFailure, hCall);
    }
    void Run(void *pvParam) override
    {
        if (m_psteam)
            m_psteam->QueueCallback(this, pvParam);
    }
    virtual void Dispatch(void *pvParam, bool fIoFailure, uint64_t hCall) = 0;
    virtual void Dispatch(void *pvParam) = 0;

    // The service is going away: no purge, no queueing.
    void Detach() { m_psteam = nullptr; }
    bool FRegistered() const { return (m_nCallbackFlags & kfRegistered) != 0; }

protected:
    const SQvSteamApiTable *PApi() const { return m_psteam ? m_psteam->PApiTable() : nullptr; }
    void Unregister();

    IQvSteam *m_psteam;
};

// A callback with an owner and a member handler, registered by the owner. The payload type P
// is copied whole (sizeof(P) bytes).
template <class T, class P> class Callback final : public CallbackBase
{
public:
    using Handler = void (T::*)(const P &payload);
    explicit Callback(IQvSteam *psteam) : CallbackBase(psteam) {}
    ~Callback() override { Unregister(); }

    void Register(T *powner, Handler pfnHandler, int idCallback)
    {
        if (FRegistered())
            Unregister();
        m_powner = powner;
        m_pfnHandler = pfnHandler;
        if (auto pfn = PfnSteamEntryOf<steam::PfnRegisterCallback>(PApi(), kSteamApiRegisterCallback))
            pfn(this, idCallback);
    }
    int GetCallbackSizeBytes() override { return int(sizeof(P)); }
    void Dispatch(void *pvParam, bool, uint64_t) override { Dispatch(pvParam); }
    void Dispatch(void *pvParam) override
    {
        if (m_powner && m_pfnHandler)
            (m_powner->*m_pfnHandler)(*static_cast<const P *>(pvParam));
    }

private:
    T *m_powner = nullptr;
    Handler m_pfnHandler = nullptr;
};

// One pending API call's result. A delivery for another handle than the pending one is
// ignored; a new Set drops the earlier call, whose completion is then never called.
template <class P> class CallResult final : public CallbackBase
{
public:
    using Completion = std::function<void(const P &payload, bool fIoFailure)>;
    explicit CallResult(IQvSteam *psteam) : CallbackBase(psteam) {}
    ~CallResult() override { Cancel(); }

    void Set(uint64_t hCall, Completion pfnDone)
    {
        Cancel();
        m_hCall = hCall;
        m_pfnDone = std::move(pfnDone);
        if (hCall != 0)
            if (auto pfn = PfnSteamEntryOf<steam::PfnCallResult>(PApi(), kSteamApiRegisterCallResult))
                pfn(this, hCall);
    }
    void Cancel()
    {
        if (m_hCall != 0)
            if (auto pfn = PfnSteamEntryOf<steam::PfnCallResult>(PApi(), kSteamApiUnregisterCallResult))
                pfn(this, m_hCall);
        m_hCall = 0;
    }
    bool FPending() const { return m_hCall != 0; }
    int GetCallbackSizeBytes() override { return int(sizeof(P)); }
    void Dispatch(void *pvParam, bool fIoFailure, uint64_t hCall) override
    {
        if (hCall != m_hCall)
            return;
        m_hCall = 0;
        Completion pfnDone = std::move(m_pfnDone);
        m_pfnDone = nullptr;
        if (pfnDone)
            pfnDone(*static_cast<const P *>(pvParam), fIoFailure);
    }
    void Dispatch(void *pvParam) override { Dispatch(pvParam, false, m_hCall); }

private:
    uint64_t m_hCall = 0;
    Completion m_pfnDone;
};

} // namespace Steam
} // namespace qv
