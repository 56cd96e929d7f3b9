#pragma once

#include "ne/object/volume.h"

#include <cstdint>

constexpr int32_t kcidFlockVolume = 186;

// A volume that fills itself with a flock of boids made from its boid factories when it is
// added to the world. Main thread.
class CFlockVolume final : public CVolume
{
public:
    static constexpr int kcFactoryMax = 8;

    QM_CLASS_IDENTITY(kcidFlockVolume)
    ~CFlockVolume() override;

    // Appends {factory, count}; nothing for null, a factory already listed (its count stays) or
    // a full list.
    void AddBoidFactory(CLo *ploFactory, int32_t cboid);
    // Removes the factory's entry, keeping the order of the rest; boids already spawned stay.
    // Nothing for null or a factory that is not listed.
    void RemoveBoidFactory(CLo *ploFactory);

    struct SFactoryEntry
    {
        CLo *m_ploFactory; // weak: a boid factory
        int32_t m_cboid;
    };
    SFactoryEntry m_afactory[kcFactoryMax] = {};
    int32_t m_cfactory = 0;
    uint8_t CONSTRAIN = 1;   // keep the boids inside the volume
    uint8_t NEW_FLOCKER = 1; // look ahead when testing the walls
};
