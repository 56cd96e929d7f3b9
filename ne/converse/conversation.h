#pragma once

#include "ne/object/lo.h"

#include <cstdint>

class CConversationBlackboard;

constexpr int32_t kcidConversation = 381;

// The states of a conversation.
enum : int32_t
{
    kcnvstateDespawned = -1,
    kcnvstateCreated = 0,
    kcnvstateReadying = 1,
    kcnvstateChoosing = 2,
    kcnvstatePlaying = 3,
    kcnvstateInterrupted = 4,
    kcnvstateCompleted = 5,
    kcnvstateStopped = 6,
    kcnvstateEnding = 7,
};

// The conversation event a machine sends to the owner of a conversation it wants stopped.
constexpr int kidEventStopCnv = 15;

// A running conversation, spawned from its template: the definition, whose name is the template
// id. So far its state and how it is stopped; casting, segments, lines, replication and the tick
// come with the conversation player. Nothing can be playing yet, so no stop has a point to resume
// from and every stop ends it. Main thread.
class CConversation final : public CLo
{
public:
    ~CConversation() override;
    QM_CLASS_IDENTITY(kcidConversation)

    // Starts the conversation's facts afresh: a new blackboard replaces any previous one.
    void RefreshWorldState() override;
    // The facts its lines' rules test; null before the first refresh.
    CConversationBlackboard *PBlackboard() const;

    uint64_t TemplateId() const { return NameId(); }

    // Reason -1 stops; 0 interrupts until the actors are ready again; 1 ("Suspend") and 2 until
    // resumed. The owner acts at once; any other machine asks the owner with "StopCnv".
    void RequestStop(int32_t reason);
    // The owner's side of RequestStop.
    void Interrupt(int32_t reason);
    // Nothing when unchanged; every change stamps the state time.
    void SetState(int32_t state);

    int32_t m_state = kcnvstateCreated;
    int32_t m_tickState = -14400;  // the last state change, on the template's clock
    int32_t m_interruptState = -1; // -1 none, 0 mirrored, 1 with a resume point, 2 resuming
    int32_t m_interruptReason = -1;

private:
    CBasic *m_pBlackboard = nullptr; // counted CConversationBlackboard
};

// RequestStop (-1) on every live conversation of the template: on the ones this machine owns, or
// on all of them with fAll (the others through their owners).
void StopConversationsOfTemplate(uint64_t idTemplate, bool fAll);
