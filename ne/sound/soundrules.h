#pragma once

#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/reflect/datalist.h"

#include <cstdint>

class CSoundEmitter;
class CSoundEmitterPos;
class CSoundInstance;
struct SVec4;

constexpr int32_t kcidSoundRules = 379;
constexpr int32_t kcidSoundRulesData = 1089;

// The definition of the sound rules: lists that shape emitters and instances, each as packs lay
// it out.
struct SSoundRulesData : SLoData
{
    struct SMultiPointEvent
    {
        int64_t m_hashEvent;
        int32_t m_itype; // 0 several sources, 1 several directions, -1 none
    };
    struct SMaskValue
    {
        int32_t m_grfMask;
        int32_t m_value;
    };
    struct SPausePair
    {
        int64_t m_hashGroup;
        int64_t m_hashState;
    };
    struct SKeyedRecord
    {
        int64_t m_key;
        int64_t m_value;
        int32_t m_number;
        float m_distance;
    };
    static_assert(sizeof(SMultiPointEvent) == 16 && sizeof(SKeyedRecord) == 24);

    SDataList<SMultiPointEvent> m_listmultipoint; // sorted by event hash
    SDataList<int64_t> m_listemitter;             // sorted ids
    SDataList<SMaskValue> m_listmask;
    SDataList<int64_t> m_listnoocclusion;
    SDataList<int64_t> m_listherodistance;
    SDataList<int64_t> m_listclosingspeed;
    SDataList<SPausePair> m_listpause;
    SDataList<SKeyedRecord> m_listkeyed;
};

// The placed sound rules: at most one is current. It keeps the instance shared by every play of
// each multi-point event and the emitter of each sound-rules emitter id, both made on first use.
// Main thread.
class CSoundRules : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidSoundRules)
    ~CSoundRules() override;

    // Both tables sized from the definition, empty.
    void InitFromDefinition(const SSpawnArgs *pargs) override;
    // Becomes the current rules; a current one before it is asked to remove itself.
    void OnAdd() override;
    // Stops its multi-point instances and the plays on its emitters at once and forgets them;
    // no rules are current after it.
    void OnRemove() override;

    const SSoundRulesData *PRulesData() const;
    // The slot of a multi-point event, -1 when it is not one.
    int32_t IMultiPointSlot(uint64_t hashEvent) const;
    // The engine's multi-position type of a multi-point event: 1 several sources, 2 several
    // directions; 0 when it is none or has no type.
    int32_t MultiPositionType(uint64_t hashEvent) const;
    int32_t IEmitterSlot(uint64_t idEmitter) const;
    bool FNoOcclusionEvent(uint64_t hashEvent) const;
    bool FHeroDistanceEvent(uint64_t hashEvent) const;
    bool FClosingSpeedEvent(uint64_t hashEvent) const;

    // The emitter update frees these; their slots are cleared.
    void ForgetMultiPointInstance(const CSoundInstance *pinst);
    void ForgetEmitter(const CSoundEmitter *pemitter);

    CSoundInstance **m_apinstMulti = nullptr; // one per multi-point event
    int32_t m_cMulti = 0;
    CSoundEmitter **m_apemitter = nullptr; // one per emitter id
    int32_t m_cEmitter = 0;
};

// The current rules, or null.
extern CSoundRules *g_psoundrules;

// The value of the first mask entry sharing a bit with the bits; 0 when none does or without
// rules.
int32_t SoundRulesMaskValue(int32_t grf);
// The keyed record's value, -1 when absent or without rules.
int64_t SoundRulesValueByHash(uint64_t key);
// The keyed record's number and distance; false (-1 and FLT_MAX) when absent.
bool FindSoundRulesEntry(uint64_t key, int32_t *pnumber, float *pdistance);

// The emitter of a sound-rules emitter id, made on first use (kind 2, unnamed); null without
// rules, for an unknown id or when the heap is exhausted.
CSoundEmitter *EmitterFromRulesId(uint64_t idEmitter);
// The instance shared by every play of a multi-point event, made on first use on a new
// multi-point emitter. One found stopping is taken back to start again. Null when the event is
// not a multi-point event of the current rules or a heap is exhausted.
CSoundInstance *MultiPointInstance(uint64_t hashEvent);
// A new position at the world point on the rules emitter of the id, with one reference; null
// when there is no such emitter.
CSoundEmitterPos *PositionOnRulesEmitter(uint64_t idEmitter, const SVec4 &pos);
