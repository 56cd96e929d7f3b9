#pragma once

#include "ne/core/ptrset.h"
#include "ne/math/vec.h"

#include <cstdint>

class CXo;
struct SXform;

// Motion kinds of a camera jolt.
enum JOLTK : int32_t
{
    JOLTK_None = -1,
    JOLTK_Harmonic = 0,
    JOLTK_Random = 1,
    JOLTK_Impulse = 2,
    JOLTK_CustomLocal = 3,
    JOLTK_CustomWorld = 4,
};

constexpr uint32_t kgrfJoltContinuous = 0x1; // attached to its target, no end of its own

// One key of a jolt's envelope: a cubic Hermite curve over the time since the jolt started.
struct SJoltKey
{
    float t;      // seconds since the start tick
    int32_t keyk; // 3 when slopes were given, 0 otherwise (informational)
    float value;
    float slopeIn;
    float slopeOut;
};

struct SJoltOscillator
{
    float omega; // radians per second
    float amplitude;
    float phase;      // radians
    uint32_t grfAxis; // bit 0..2 translation x, y, z; bit 6, 5, 4 rotation x, y, z
};

// A camera jolt of the world's jolt list: a shake in the camera's own space that fades in and
// out with its envelope and, unless it has no reach, with the camera's distance from its point.
// The record watches its target through the target's back-pointer set. Main thread.
class CJolt final : public IPtrSetWatcher
{
public:
    static constexpr int s_cKeyMax = 8;
    static constexpr int s_cOscMax = 12;

    // A record just constructed in the pool: its id, started now, reaching every distance.
    void Reset(int32_t id);

    // The point jolt of CJoltObject::AddJoltOnObject; the rotation amplitudes come in the order
    // z, y, x as the callers pass them.
    void InitJolt(int32_t joltk, uint32_t grf, CXo *pxo, const SVec4 &pos, float dtDuration, float strength,
                  float rotZ, float rotY, float rotX, float reachA, float reachB, float omegaMin,
                  float omegaMax);
    // The envelope jolt of CJoltObject::AddEnvelopeJolt: reaches every camera.
    void InitEnvelopeJolt(int32_t joltk, const SVec4 &vecTrans, const SVec4 &vecRot, float dtDuration,
                          const float *aflTime, int cTime, const float *aflValue, int cValue,
                          const float *aflSlopeIn, int cSlopeIn, const float *aflSlopeOut, int cSlopeOut);

    float ElapsedSeconds() const;
    float EvalEnvelope() const;
    // The jolt's motion for a camera (its world matrix).
    void EvalMotion(const SXform &matCamera, SVec4 *pvecTrans, SVec4 *pvecRot);
    // Drops the continuous flag and fades from the current envelope value to 0 over s seconds.
    void FadeOut(float s);
    // The target's back references are being cleared.
    void OnTargetLost();
    void OnTargetGone(void *pvTarget) override;

    // The world point: the target-local point through the target's world transform, or the point.
    SVec4 WorldPoint() const;
    bool FContinuous() const { return (m_grf & kgrfJoltContinuous) != 0; }
    // Holds the target through its back-pointer set (null drops it).
    void SetTarget(CXo *pxo);

    int32_t m_id = -1;
    int32_t m_joltk = JOLTK_None;
    uint32_t m_grf = 0;
    int32_t m_tickStart = 0;
    CJolt *m_pjoltNext = nullptr;
    CJolt *m_pjoltPrev = nullptr;
    SJoltKey m_akey[s_cKeyMax] = {};
    int32_t m_cKey = 0;
    SVec4 m_vecTransAmp = {};
    SVec4 m_vecRotAmp = {}; // Euler angles x, y, z in radians
    SJoltOscillator m_aosc[s_cOscMax] = {};
    int32_t m_cOsc = 0;
    CXo *m_pxoTarget = nullptr;
    SVec4 m_pos = {}; // target-local when continuous with a target, else world
    int32_t m_tickNoise = 0;
    SVec4 m_vecNoiseTransPrev = {};
    SVec4 m_vecNoiseRotPrev = {};
    SVec4 m_vecNoiseTransNext = {};
    SVec4 m_vecNoiseRotNext = {};
    SVec4 m_reach = {}; // {near, far, far, far}
    float m_strength = 0.0f;
    SVec4 m_vecWorldTrans = {};

private:
    void OscillatorSums(float dtElapsed, SVec4 *pvecTrans, SVec4 *pvecRot) const;
};
