#pragma once

class CGadgetManager;
class CLo;
struct SAabb;
struct SPhysShape;
struct SXform;

// Engine class ids of the characters (the hero is 15).
constexpr int kcidPo = 13; // controllable objects, up to kcidStepLast
constexpr int kcidStep = 14;
constexpr int kcidStepLast = 17;

// The character object shared by NPCs, the hero and horses. So far the frame's call and what
// the collision shapes ask of a character.
class CStep
{
public:
    // Per frame, before the views: resets every live character's per-frame caches.
    static void ResetFrameCachesAll();

    // The collision shape that stands for the character's body in the pair pass; null while the
    // character has no body (no character carries one yet).
    static const SPhysShape *PMotionShape(const CLo *ploCharacter);
    // The box the character sweeps in a step under the matrix; false when it reports none.
    static bool GetMovementBox(const CLo *ploCharacter, const SXform &mat, SAabb &out);
    // The character's gadget manager; null for an object that is no character (no character
    // carries one yet).
    static CGadgetManager *PGadgetManager(const CLo *ploCharacter);
};
