#pragma once

#include "ne/object/so.h"
#include "ne/object/sodata.h"

#include <cstdint>

constexpr int32_t kcidObjectImposters = 94;
constexpr int32_t kcidObjectImpostersData = 804;

// The definition of an imposters object: the model groups its world-state flags put in and out
// of the world.
struct SObjectImpostersData : SSoData
{
    const SGroupWorldState *m_agroupws = nullptr;
    int32_t m_cgroupws = 0;
};

// Stand-in models for distant objects: a solid object whose model groups follow the world
// state. Main thread.
class CObjectImposters : public CSo
{
public:
    CObjectImposters() = default;
    QM_CLASS_IDENTITY(kcidObjectImposters)

    // Leaves the world-state watcher, then the solid object's despawn.
    void Despawn() override;
    // The model's world-state groups, then the definition's group list.
    void ApplyWorldStateGroups() override;
};
