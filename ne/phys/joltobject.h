#pragma once

#include "ne/object/so.h"

#include <cstdint>

struct SXform;
struct SVec4;
class CXo;

constexpr int32_t kcidJoltObject = 145;

// Jolt flags.
enum : int32_t
{
    kgrfjoltpRetrigger = 1,
    kgrfjoltpBlendUsingVelocity = 2,
    kgrfjoltpMatchPhase = 4,
};

// An object that plays short additive jolt animations on others. Main thread.
class CJoltObject final : public CSo
{
public:
    QM_CLASS_IDENTITY(kcidJoltObject)

    // Starts the owner's jolt animation: the jolt's id, or -1 for a null owner, an animation
    // of -1, a strength of 0 or less, or an animation the owner lacks.
    int32_t JoltTrigger(CSo *psoOwner, uint64_t anidJolt, int32_t grfjoltp, float ualpha, float dtFadeIn,
                        float dtFadeOut);

    // The world's camera jolts. A start returns the jolt's id. A point jolt passes a null
    // object and a world point; an attached jolt passes its object, a point in the object's
    // space and flag bit 0 (continuous). The rotation amplitudes come in the order z, y, x;
    // a negative minimum frequency means the default range.
    static int32_t AddJoltOnObject(int32_t joltk, uint8_t grf, CXo *pxo, const SVec4 &pos, float dtDuration,
                                   float strength, float rotZ, float rotY, float rotX, float reachA,
                                   float reachB, float omegaMin, float omegaMax);
    // A jolt with no point and no reach: every camera feels it. Keys beyond the eighth are cut.
    static int32_t AddEnvelopeJolt(int32_t joltk, const SVec4 &vecTrans, const SVec4 &vecRot,
                                   float dtDuration, const float *aflTime, int cTime, const float *aflValue,
                                   int cValue, const float *aflSlopeIn, int cSlopeIn,
                                   const float *aflSlopeOut, int cSlopeOut);
    // Fades the first jolt with the id out over 0.2 s; -1 or an unknown id does nothing.
    static void StopJoltById(int32_t id);
    // Removes every jolt at once, without fading.
    static void StopAllJolts();
    // Whether the world holds any jolt, finished ones included.
    static bool FAnyJolts();
    // The camera-local shake at a camera, from its world matrix.
    static void EvalCameraJolts(const SXform &matCamera, SXform *pxformOut);
};
