#pragma once

#include "ne/core/ptrset.h"
#include "ne/math/vec.h"

#include <cstdint>

class CLo;
class CSoundEmitter;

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
    // One reference less; the emitter update frees the position at 0.
    void Release();
    // The owner is forgotten, the position leaves the object-emitter map and the map's
    // reference is dropped.
    void ReleaseFromObject();
    void OnTargetGone(void *pvTarget) override;
    // Unlinks the position from its emitter and returns it to its slot heap.
    void Free();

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
    CSoundEmitterPos *m_pposNext = nullptr; // the emitter's position list
    CSoundEmitterPos *m_pposPrev = nullptr;

private:
    void SetOwner(CLo *plo);
};

// The position of the object at that bone and offset (equal in x, y and z), from the
// object-emitter map; else a new ordinary emitter with a new position owned by the object,
// entered in the map, which holds one reference. Null for a null object or exhausted heaps.
CSoundEmitterPos *AcquireObjectEmitter(CLo *plo, int32_t iBone, const SVec4 &offset);
