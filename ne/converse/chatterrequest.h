#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

class CConversation;
class CStep;

constexpr int32_t kcidChatterRequest = 657;

// Why a chatter request ended (CHATREJK).
enum : int32_t
{
    kchatrejkAbortedFromCode = 0,
    kchatrejkAbortedFromSplice = 1,
    kchatrejkCompleted = 2,
    kchatrejkDefeated = 3,
    kchatrejkDisabled = 4,
    kchatrejkCouldNotCreateConversation = 5,
    kchatrejkExceededMaxDelay = 6,
    kchatrejkNullStep = 7,
    kchatrejkOnCooldown = 8,
    kchatrejkOtherRequestChosen = 9,
    kchatrejkPlaying = 10,
    kchatrejkInterrupted = 11,
    kchatrejkProbability = 12,
};

// A character's wish to say a line of one chatter kind; the requester follows it through its
// states and learns why it was rejected. Counted; records from the slot heap
// "CChatterRequest". Main thread.
class CChatterRequest final : public CBasic
{
public:
    static constexpr int32_t kstateNew = -1;
    static constexpr int32_t kstateQueued = 0;
    static constexpr int32_t kstatePlaying = 1;
    static constexpr int32_t kstateComplete = 2;
    static constexpr int32_t kstateRejected = 3;

    CChatterRequest(int32_t chatk, CStep *pstepSpeaker);
    ~CChatterRequest() override;
    QM_CLASS_IDENTITY(kcidChatterRequest)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    bool FFinished() const { return m_state == kstateComplete || m_state == kstateRejected; }
    // Unless finished: keeps the reason and rejects the request.
    void Finish(int32_t chatrejk);

    int32_t m_nSerial;
    int32_t m_chatk;
    CStep *m_pstepSpeaker = nullptr; // weak
    int32_t m_state = kstateNew;
    int32_t m_tickState = -14400;
    int32_t m_chatrejk = -1;
    CConversation *m_pcnv = nullptr; // weak
};
