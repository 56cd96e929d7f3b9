#pragma once

#include <cstdint>

class CStaticLock;

// The RAM file system: files that live inside loaded packs, opened and read
// like files on disk. One global object; its lock guards all of it.
class CRamFileSys
{
public:
    static constexpr int s_cchPrefixMax = 256;

    // Start-up: the archive root, stripped from names before they are hashed.
    void Init();
    // Every frame: the frame's copy budget starts again and queued reads are
    // copied.
    void Pump();

    const char *PszPrefix() const { return m_szPrefix; }
    int CchPrefix() const { return m_cchPrefix; }

private:
    uint64_t m_cbFrame = 0; // bytes copied in the current frame
    int32_t m_cchPrefix = 0;
    char m_szPrefix[s_cchPrefixMax] = {};
};

extern CRamFileSys g_ramfilesys;

// Guards the RAM file requests (try-complete, poll, status, open); any thread.
CStaticLock *PRamFileReqLock();
