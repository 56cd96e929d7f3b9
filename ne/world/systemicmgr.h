#pragma once

#include "ne/core/ary.h"
#include "ne/object/lo.h"

#include <cstdint>

class CBasic;

constexpr int32_t kcidSystemicManager = 356;

// How the systemic manager spawns one proxy (a proxy site whose instances are the encounters).
struct SSystemicProxyConfig
{
    SSystemicProxyConfig() = default;
    SSystemicProxyConfig(const SSystemicProxyConfig &) = delete;
    SSystemicProxyConfig &operator=(const SSystemicProxyConfig &) = delete;
    ~SSystemicProxyConfig();

    uint64_t m_hashProxy = ~0ull;
    int64_t m_hashGroup = -1;       // -1: none
    CBasic *m_pbasicSite = nullptr; // weak: the proxy site of that name
    int32_t m_sysenck = -1;         // -1: none
    int32_t m_grfRoad = 7;
    float m_dtCooldown = 0.0f; // seconds
    bool m_fStrictNav = false;
    bool m_fLeaveOnScram = true;
    bool m_fCountsTowardThresholds = true;
};

// The systemic manager: spawns the open world's unscripted encounters from the proxies its
// script configures. At most one is active, the one last added to the world. Main thread.
class CSystemicManager final : public CLo
{
public:
    CSystemicManager() = default;
    CSystemicManager(const CSystemicManager &) = delete;
    CSystemicManager &operator=(const CSystemicManager &) = delete;
    ~CSystemicManager() override;
    QM_CLASS_IDENTITY(kcidSystemicManager)

    // Becomes the active manager; every added systemic proxy site is handed to its configuration.
    void OnAdd() override;
    // Stops being the active manager if it was.
    void OnRemove() override;

    // "CONFIGURE_PROXY": nothing when the proxy has a configuration; otherwise a new one, which
    // takes the proxy site of that name (in the manager's owner's scope) when there is one.
    SSystemicProxyConfig *ProxyConfigure(uint64_t hashProxy, int64_t hashGroup = -1, int32_t sysenck = -1,
                                         int32_t grfRoad = 7, float dtCooldown = 0.0f,
                                         bool fStrictNav = false, bool fLeaveOnScram = true,
                                         bool fCountsTowardThresholds = true);
    SSystemicProxyConfig *PFindProxyConfig(uint64_t hashProxy) const;
    // A proxy site joins the world: the configuration named by its definition's name takes it.
    void SetProxyObject(CLo *psite);

private:
    CAry<SSystemicProxyConfig *> m_apconfig{MEMK_Object}; // owned; weak references point into them
};

// The active manager, or null.
CSystemicManager *PActiveSystemicManager();
