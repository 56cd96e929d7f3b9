#pragma once

#include "ne/core/hashname.h"
#include "ne/file/archivemgr.h"
#include "ne/file/archivewriter.h"
#include "ne/file/faarchive.h"
#include "ne/file/famgr.h"
#include "ne/file/pagepools.h"
#include "tests/ne/file/installdir.h"
#include "tools/xpps/xppswriter.h"

#include <string>
#include <vector>

// Packs for the loader's tests: written with the pack writer, stored in an archive below
// the pack root and mounted for the test's length.
namespace qmtest {

constexpr uint32_t kibObj0 = 128;
constexpr uint32_t kibObj1 = 256;
constexpr uint32_t kibIndexTable = 384;
constexpr uint32_t kibCidPlace = 408;
constexpr uint32_t kibNamedEntry = 416;
constexpr uint32_t kibSpawnRecord = 448;
constexpr uint32_t kibSpawnFixup = 480;
constexpr uint32_t kibSpawnPointer = 496;
constexpr uint32_t kibLinkSection = 0x10000;

inline void PutU32(std::string *pbytes, uint32_t ib, uint32_t u)
{
    XppsPutAt(pbytes, ib, u, 4);
}

// A pack of two definition objects in one group, an index table, a named entry that a
// spawn-set record names, and a link section binding the object table and the record.
inline SXppsPack TestPack(int16_t kind, const std::string &strSetName, int32_t cidObject)
{
    SXppsPack pack;
    pack.kind = kind;
    SXppsSection data{0, 0, std::string(512, '\0'), {}};
    std::string &b = data.bytes;
    XppsPutAt(&b, 0, 2, 8);
    PutU32(&b, 8, kibObj0);
    PutU32(&b, 16, kibObj1);
    PutU32(&b, kibObj0 + 16, uint32_t(cidObject));
    PutU32(&b, kibObj1 + 16, uint32_t(cidObject));
    const uint32_t an[6] = {2, 2, 5, 6, 1, 0};
    for (int i = 0; i < 6; ++i)
        PutU32(&b, kibIndexTable + 4 * uint32_t(i), an[i]);
    const uint64_t hashSet = uint64_t(HashName(strSetName.c_str()));
    XppsPutAt(&b, kibNamedEntry, hashSet, 8);
    PutU32(&b, kibNamedEntry + 16, 1); // one definition
    PutU32(&b, kibNamedEntry + 20, 2); // two members
    XppsPutAt(&b, kibSpawnRecord + 24, hashSet, 8);
    b[kibSpawnFixup] = 1;
    PutU32(&b, kibSpawnFixup + 8, kibSpawnPointer);
    PutU32(&b, kibSpawnPointer, kibSpawnRecord);
    data.afixup = {{6, 0}, {26, kibIndexTable}, {14, kibNamedEntry}, {1, kibSpawnFixup}};
    pack.asection.push_back(data);

    CXppsLinkStream stream;
    stream.Ilnk({{0, {8, 16, kibSpawnFixup + 8, kibSpawnPointer}}});
    stream.Cid({{kibCidPlace, 0x5eed5eedull}});
    pack.asection.push_back({2, kibLinkSection, stream.Finish(), {{0, kibLinkSection}}});
    pack.agroup.push_back({0, 2, 0});
    return pack;
}

inline std::string PackBytes(const SXppsPack &pack)
{
    std::string bytes, strError;
    FXppsWrite(pack, &bytes, &strError);
    return bytes;
}

// An archive of packs (name without suffix, bytes) mounted below the pack root.
class CMountedPacks
{
public:
    CMountedPacks(const std::string &strArchive,
                  const std::vector<std::pair<std::string, std::string>> &apack)
    {
        std::vector<SArchiveSource> asrc;
        for (const auto &pack : apack)
            asrc.push_back({pack.first, pack.second});
        std::string bytes;
        FBuildArchive(asrc, SArchiveWriteOptions{}, &bytes);
        const std::string path = CleanArchiveFolder() + "/" + strArchive;
        WriteFile(path, bytes);
        m_status = g_famgr.MountArchive(&m_parchive, true, path.c_str(), 0, -1, nullptr, nullptr);
    }
    ~CMountedPacks()
    {
        if (m_parchive)
            ReleaseUnderOwnerLock(m_parchive);
    }
    CFaArchive *m_parchive = nullptr;
    int32_t m_status = -1;
};

// Page pools sized for the tests' packs, kept for the program's life.
inline void EnsurePackMemory()
{
    static const bool s_fInit = [] {
        g_famgr.Start();
        InstallDir();
        g_packpagepools.InitBudget();
        for (int i = 0; i < kcPagePool; ++i)
            g_packpagepools.m_acbBudget[i] = 64 * CbPageOfPool(i);
        g_packpagepools.Init();
        return true;
    }();
    (void)s_fInit;
}

} // namespace qmtest
