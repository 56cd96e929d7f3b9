#pragma once

#include "ne/math/vec.h"

#include <cstdint>

class CPhysSet;
class CSo;

// The physics root embedded in every solid object: the sets of the object and of everything
// attached below it report to the root of the top object, and the root's level (0..4) is the
// branch of the query world's tree its sets are entered under. Main thread.
struct SPhysRoot
{
    explicit SPhysRoot(CSo *psoOwner) : m_psoOwner(psoOwner) {}
    ~SPhysRoot();
    SPhysRoot(const SPhysRoot &) = delete;
    SPhysRoot &operator=(const SPhysRoot &) = delete;

    static constexpr int32_t s_levelAutomatic = 5;
    static constexpr int32_t s_iMaterialDefault = 7; // a body without a definition

    // Moves the root to another level list and marks its sets changed; entering or leaving
    // level 4 sets or clears the owner's physics solver bit.
    void SetLevel(int32_t level);
    // Places the root by its request, its owner's parent and its body's collision level.
    void RefreshLevel();
    // A root at rest (level 3) wakes to level 4.
    void Wake();
    // The root comes to rest: half of the last step's motion is taken back, the owner stops,
    // its sets' previous matrices become the current ones, and the root goes to level 3.
    void Settle();
    // Solid objects' automatic placement: 3 for an attached owner, else its body's level.
    int32_t GetMode() const;
    // The material id of the owner's body definition.
    int32_t GetMaterial() const;
    // The representative of the root's island: the end of its island links, which every root
    // on the way is then pointed at.
    SPhysRoot *PFindRep();

    // The root the set's owner reports to: null while the owner is not added to the world; the
    // top solid object's root while it is attached; else its own.
    static SPhysRoot *PFromShapeSet(const CPhysSet *pset);

    // Links the set at the tail of the set list, or takes it out.
    void LinkSet(CPhysSet *pset);
    void UnlinkSet(CPhysSet *pset);

    SVec4 m_velStart = {0, 0, 0, 0};
    SVec4 m_angvelStart = {0, 0, 0, 0};
    SVec4 m_dposPending = {0, 0, 0, 0};
    SVec4 m_drotPending = {0, 0, 0, 0};
    CSo *m_psoOwner = nullptr;
    int32_t m_level = -1;                        // -1: not in the world
    int32_t m_levelRequested = s_levelAutomatic; // 0..4 forces that level
    CPhysSet *m_psetFirst = nullptr;
    CPhysSet *m_psetLast = nullptr;
    SPhysRoot *m_prootNext = nullptr; // the query world's list of its level
    SPhysRoot *m_prootPrev = nullptr;
    int32_t m_hashResult = 0;
    int32_t m_iPairPass = 0x7fffffff;
    SPhysRoot *m_prootIsland = nullptr;
    int32_t m_depthStacking = -1;
    uint8_t m_fInIsland = 0;
    uint8_t m_bPassState = 0xff;
    uint8_t m_fWork = 0;
    void *m_ppairFirst = nullptr;
};
