#pragma once

#include "ne/core/hashname.h"
#include "ne/file/archivemgr.h"
#include "ne/file/archivewriter.h"
#include "ne/file/faarchive.h"
#include "ne/file/famgr.h"
#include "ne/file/packset.h"
#include "ne/file/packticket.h"
#include "ne/file/pagepools.h"
#include "ne/reflect/classrec.h"
#include "ne/reflect/loadable.h"
#include "tests/ne/file/installdir.h"
#include "tools/sampleworld/sampleworld.h"
#include "tools/xpps/xppswriter.h"

#include <string>
#include <vector>

// Packs for the loader's tests: written with the pack writer, stored in an archive below
// the pack root and mounted for the test's length.
namespace qmtest {

using sampleworld::kibCidPlace;
using sampleworld::kibLinkSection;
using sampleworld::kibNamedEntry;
using sampleworld::kibSpawnRecord;

inline void PutU32(std::string *pbytes, uint32_t ib, uint32_t u)
{
    XppsPutAt(pbytes, ib, u, 4);
}

// The sample world's data pack: two objects, an index table, a spawn set and its links.
inline SXppsPack TestPack(int16_t kind, const std::string &strSetName, int32_t cidObject)
{
    return sampleworld::DataPack(kind, strSetName, cidObject);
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

// Records the load hooks of the definition class while it lives (the original unlink and
// deactivate hooks still run), into the log, optionally with the test's own lines.
class CHookLog
{
public:
    CHookLog()
    {
        s_plog = &m_log;
        s_classrecSaved = g_aclassrec[kcidLoData];
        SClassRecord &rec = g_aclassrec[kcidLoData];
        rec.m_pmfnPostLoad = [](SLoadable *) { Log("postload"); };
        rec.m_pmfnActivate = [](SLoadable *) { Log("activate"); };
        rec.m_pmfnUnlink = [](SLoadable *pload) {
            Log("unlink");
            s_classrecSaved.m_pmfnUnlink(pload);
        };
        rec.m_pmfnDeactivate = [](SLoadable *pload) {
            Log("deactivate");
            s_classrecSaved.m_pmfnDeactivate(pload);
        };
    }
    ~CHookLog()
    {
        g_aclassrec[kcidLoData] = s_classrecSaved;
        s_plog = nullptr;
    }
    static void Log(const std::string &str)
    {
        if (s_plog)
            s_plog->push_back(str);
    }

    std::vector<std::string> m_log;

private:
    static inline std::vector<std::string> *s_plog = nullptr;
    static inline SClassRecord s_classrecSaved = {};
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

// Asks for the pack's state and runs the page-in loop until every ticket is done; the ticket's
// result.
inline int32_t LoadPackTo(CPack *ppack, int32_t state)
{
    CPackTicket *pticket = PPackTicketNew(&g_packset, ppack, state, kusFaClockOrigin, 5);
    g_packset.PageInLoop(nullptr, 0);
    const int32_t result = pticket->m_result;
    ReleasePackTicket(&pticket);
    return result;
}

} // namespace qmtest
