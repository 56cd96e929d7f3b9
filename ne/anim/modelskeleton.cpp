#include "ne/anim/modelskeleton.h"

#include "extern/qvapp/Src/qvlog.h"

#include <cinttypes>

int CModelSkeleton::GetBoneIndex(uint64_t hash, int mode) const
{
    if (hash == ~0ull)
        return -1;
    for (int i = 0; i < m_cBone && m_ahashBone; ++i) {
        if (m_ahashBone[i] == hash)
            return i;
    }
    if (mode == kmodeWarn)
        qv::LogChannel("Anim", "Bone 0x%016" PRIx64 " not found in the skeleton\n", hash);
    return -1;
}

uint64_t CModelSkeleton::GetBoneName(int iBone) const
{
    if (iBone < 0 || iBone >= m_cBone || !m_ahashBone)
        return ~0ull;
    return m_ahashBone[iBone];
}

int CModelSkeleton::GetBoneParent(int iBone) const
{
    if (iBone < 0 || iBone >= m_cBone || !m_aiBoneParent)
        return -1;
    return m_aiBoneParent[iBone];
}
