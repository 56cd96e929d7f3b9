#pragma once

#include "ne/core/ptrset.h"
#include "ne/math/vec.h"

#include <cstdint>

class CLo;
class CSoundEmitter;
struct SXform;

// A position's probe record: the rays of its occlusion query, from the "SoundEmitterQuery" slot
// heap. The pass fills it on the worker; the completion empties it.
struct SoundEmitterQuery
{
    static constexpr int kcRayMax = 9;
    int32_t m_idQuery = -1; // -1 none
    SVec4 m_aposRay[2 * kcRayMax] = {}; // (start, end) pairs
    int32_t m_cRay = 0;
};

// A point a sound is heard from: bound to a world object (weakly), one of its bones and a local
// offset, or a fixed world point without owner. From the "CSoundEmitterPos" slot heap; holders
// count references, and the emitter update frees a position nothing holds. The owner's death
// releases the position from the object-emitter map. Main thread.
class CSoundEmitterPos final : public IPtrSetWatcher
{
public:
    // A new position on the emitter, appended to its list, with no reference yet; null when the
    // slot heap is exhausted.
    static CSoundEmitterPos *PNew(CSoundEmitter *pemitter, CLo *ploOwner, int32_t iBone, const SVec4 &offset);

    void AddRef() { ++m_cRef; }
    // Of an ordinary emitter, held by the object-emitter map alone.
    bool FOnlyTheMapHolds() const;
    // One reference less; the emitter update frees the position at 0.
    void Release();
    // The owner is forgotten, the position leaves the object-emitter map and the map's
    // reference is dropped.
    void ReleaseFromObject();
    void OnTargetGone(void *pvTarget) override;
    // Unlinks the position from its emitter and returns it to its slot heap.
    void Free();

    // The matrix the offset is in: the owner's bone (a solving owner's palette entry) or world
    // matrix; false without an owner that has one (the offset is then a world point).
    bool FWorldMatrix(SXform *pmat) const;
    SVec4 PosWorld() const;
    // The local direction through the same matrix, normalised ((1, 0, 0) when too short).
    SVec4 DirWorld() const;
    // The flush's motion step: moved when 40 units from the last look-up (a probe is wanted
    // then, and when the listener moved); the occlusion moves toward its target by at most
    // dt (seconds).
    void UpdateMotion(float dt);
    void SetOffset(const SVec4 &offset) { m_offset = offset; }
    // The probe's results are in: the occlusion target follows them and the record empties.
    void OnProbeDone();

    int32_t m_cRef = 0;
    uint8_t m_fInMap = 0;
    uint8_t m_fProbeWanted = 1;
    uint8_t m_fMoved = 1;
    CSoundEmitter *m_pemitter = nullptr;
    CLo *m_ploOwner = nullptr; // watched through its back-pointer set
    int32_t m_iBone = -1;      // -1: the object's own transform
    SVec4 m_offset = {};       // in the owner's (or bone's) space
    SVec4 m_posLast = {};      // the last looked-up world point; far away at creation
    SVec4 m_dirLocal = {1.0f, 0.0f, 0.0f, 0.0f};
    float m_occlusion = 0.0f;       // current, as sent
    float m_occlusionTarget = 0.0f; // where it moves to
    uint8_t m_fOcclusionChanged = 1;
    SoundEmitterQuery *m_pquery = nullptr; // the probe record
    // The sound zone the position is in: its aux bus and send level, and its area.
    uint64_t m_hashAuxBus = ~0ull;
    float m_levelSend = 0.0f;
    uint64_t m_hashArea = ~0ull;
    int32_t m_iProbeQueue = -1; // in this frame's probe queue, -1 not queued
    CSoundEmitterPos *m_pposNext = nullptr; // the emitter's position list
    CSoundEmitterPos *m_pposPrev = nullptr;

private:
    void SetOwner(CLo *plo);
};

// The position of the object at that bone and offset (equal in x, y and z), from the
// object-emitter map; else a new ordinary emitter with a new position owned by the object,
// entered in the map, which holds one reference. Null for a null object or exhausted heaps.
CSoundEmitterPos *AcquireObjectEmitter(CLo *plo, int32_t iBone, const SVec4 &offset);
// The local direction a position is heard facing.
void SetSoundSourceDirection(CSoundEmitterPos *ppos, const SVec4 &dir);

// Probe records of positions freed since the last call go back to their slot heap; the
// occlusion pass calls it as it starts.
void ReturnFreedProbeRecords();
