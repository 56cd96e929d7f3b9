#pragma once

#include "ne/core/ary.h"

#include <cstdint>

class CDamageRec;
class CLo;

// The world's intake of damage records: the one place submitted descriptions are checked,
// merged, queued and resolved into results. It keeps the rule that one attack (one time stamp)
// hits each object at most once through its hit list. One, a member of the world object,
// updated once per world update. Main thread.
class CDamageQueue
{
public:
    // A pair whose attack may no longer damage that object. The object is held plainly: an
    // object leaving the world takes its own entries away.
    struct SHit
    {
        CLo *plo;
        int32_t dmgts;
    };

    CDamageQueue();
    // Releases the records still waiting.
    ~CDamageQueue() { Clear(); }
    CDamageQueue(const CDamageQueue &) = delete;
    CDamageQueue &operator=(const CDamageQueue &) = delete;

    // Intake: the hooks adjust the record, a queued record of the same attack and target is
    // merged, then the record is checked against the arbiter and resolved at once (immediate)
    // or queued with a reference of its own.
    void RecordAdd(bool fImmediate, CDamageRec *prec);
    // As RecordAdd unless the record's attack has already hit its target.
    void RecordAddUnlessHit(bool fImmediate, CDamageRec *prec);
    // Resolves the queued records, round after round until none waits, then forgets the hits
    // of the time stamps named while records of them waited.
    void Update();
    // The hit-list entry of the pair, appended when missing.
    SHit *HitFindOrAdd(CLo *plo, int32_t dmgts);
    // Removes every entry matching the object (null any) and time stamp (-1 any). A time stamp
    // that a queued record carries is also forgotten at the end of the current update, so the
    // entry that record's resolution adds goes too.
    void HitRemove(const CLo *plo, int32_t dmgts);
    // The pair (object, time stamp) is in the hit list.
    bool FHit(const CLo *plo, int32_t dmgts) const;
    // Releases the queued records (world unload); the hit and forget lists stay.
    void Clear();

    CAry<SHit> m_aryHit;
    CAry<CDamageRec *> m_aryRec; // waiting, in intake order, each holding a reference
    CAry<int32_t> m_aryForget;
};
