#pragma once

#include <cstdint>
#include <unordered_set>

// The registry of pack records bound by fix-up type 21: records inside loaded pack data that
// the world finds while their pack is bound. The registry holds no reference. Main thread.
class CFixupRecordRegistry
{
public:
    void Register(void *pvRecord) { m_setpv.insert(pvRecord); }
    void Unregister(void *pvRecord) { m_setpv.erase(pvRecord); }
    bool FRegistered(const void *pvRecord) const { return m_setpv.count(const_cast<void *>(pvRecord)) != 0; }
    int C() const { return int(m_setpv.size()); }

private:
    std::unordered_set<void *> m_setpv;
};

extern CFixupRecordRegistry g_fixuprecordregistry;
