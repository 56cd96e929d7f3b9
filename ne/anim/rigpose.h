#pragma once

#include <cstdint>

// A pose of a rig: so far an empty record that can be created, initialised from an animation's
// rig and copied, which is all the photo mode keeps of the hero's pose.
class CRigPose
{
public:
    void CopyFrom(const CRigPose &other) { m_cCopy = other.m_cCopy + 1; }

    int32_t m_cCopy = 0; // copies this pose was made through
};
