#pragma once

#include "ne/core/ary.h"
#include "ne/object/lo.h"

#include <cstdint>

class CChatterRequest;
class CScoringEngine;
class CStep;

constexpr int32_t kcidChatterManager = 385;
// The chatter kinds (CHATK).
constexpr int32_t kcchatk = 40;

// Chooses, per chatter kind and at a quiet moment, which of the characters that asked to say
// something speaks, and plays one of the kind's conversations with them. One per world,
// registered while it is added. Main thread.
class CChatterManager final : public CLo
{
public:
    // One chatter kind's settings, timing and pending requests.
    struct SKind
    {
        SKind();
        ~SKind();
        SKind(const SKind &) = delete;
        SKind &operator=(const SKind &) = delete;

        int32_t m_chatk = -1;
        float m_dtMinWait = 0.0f;
        float m_dtMaxDelay = 0.0f;
        float m_dtQuiet = 0.0f;
        float m_adtCooldown[2] = {0.0f, 0.0f};
        float m_dxMax;
        float m_uProbability = 1.0f;
        int32_t m_nPriority = -1;
        uint8_t m_fRequestsRequired = 0;
        uint8_t m_fInterrupt = 0;
        uint64_t m_aoidConversation[3] = {~uint64_t(0), ~uint64_t(0), ~uint64_t(0)};
        int32_t m_state = 1; // 0 cooldown, 1 idle, 2 pending, 3 choosing, 4 playing, 5 done
        int32_t m_tickState = 0;
        int32_t m_tickBlockedUntil = -14400;
        CScoringEngine *m_pengineSpeakers = nullptr; // counted
        CRefPtrArray<CChatterRequest> m_aryprequest; // in arrival order
    };

    CChatterManager();
    ~CChatterManager() override;
    QM_CLASS_IDENTITY(kcidChatterManager)

    void OnAdd() override;
    void OnRemove() override;

    // The manager of the world while one is added, else null.
    static CChatterManager *PChatterManager() { return s_pchattermgr; }
    // Files a request of the kind for the speaker and offers it to the kind. The request comes
    // back with a reference for the caller, accepted or not; null while no manager is added
    // or the request pool is exhausted.
    static CChatterRequest *PRequestChatter(int32_t chatk, CStep *pstepSpeaker);

    // Queues the request on its kind or rejects it by the kind's state.
    void QueueRequest(int32_t chatk, CChatterRequest *prequest);

    SKind m_akind[kcchatk];
    int32_t m_chatkConfiguring = -1;
    int32_t m_enabled = -1; // 0 while added
    int32_t m_tickLastActive = -14400;
    int32_t m_cplaying = 0;
    int32_t m_nPriorityPlaying = -1;

private:
    static CChatterManager *s_pchattermgr;
};
