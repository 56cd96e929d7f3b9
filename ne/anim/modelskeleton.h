#pragma once

#include <cstdint>

struct SXform;

// A model's skeleton, shared read-only by every object of the model: its bones with their
// parents, rest poses and names, its reference bone and the lights hung on its bones.
struct CModelSkeleton
{
    // Lookup modes of GetBoneIndex.
    static constexpr int kmodeQuiet = 0;
    static constexpr int kmodeWarn = 1; // a missing name is logged

    // The bone of a name hash, -1 for no match (and for hash -1).
    int GetBoneIndex(uint64_t hash, int mode) const;
    // The name hash of a bone; -1 for an unnamed bone or one outside the skeleton.
    uint64_t GetBoneName(int iBone) const;
    // The parent of a bone; -1 for a root bone or one outside the skeleton.
    int GetBoneParent(int iBone) const;

    int16_t m_cBone = 0;
    int16_t m_iBoneReference = -1;           // the bone children hang from by default; -1 the root
    const int16_t *m_aiBoneParent = nullptr; // per bone; -1 a root bone
    const SXform *m_axformRest = nullptr;    // per bone: rest pose relative to the object
    const uint64_t *m_ahashBone = nullptr;   // per bone; -1 unnamed
    int32_t m_cLayer = 0;                    // animation layers
    int32_t m_cLight = 0;                    // lights attached to bones
    const float *m_aflInvBind = nullptr;     // per bone: row-major 3x4 inverse bind (skinning)
};
