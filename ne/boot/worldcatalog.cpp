#include "ne/boot/worldcatalog.h"

#include "ne/boot/staticstr.h"
#include "ne/core/frameclock.h"
#include "ne/core/hashname.h"
#include "ne/core/str.h"
#include "ne/core/stream.h"
#include "ne/file/archivemgr.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "ne/file/packkind.h"
#include "ne/online/hashnames.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace {

constexpr char kszCatalogFile[] = "load_menu_catalog.log";
constexpr int kiRootCatalog = 5;
constexpr uint64_t kcbCatalogMin = 20;
constexpr int32_t kCatalogKind = 7;
constexpr int32_t kaCatalogVersion[] = {1053, 29, 112};
constexpr uint32_t kcbStringMax = 1u << 20; // a longer length is a damaged file

int32_t StatCatalogFile(const char *pszPath, int64_t *ptModify)
{
    SFaStat stat = {};
    const int32_t fastk = g_famgr.Stat(nullptr, true, pszPath, &stat, nullptr);
    *ptModify = stat.tModify;
    return fastk;
}

// Through the file layer, so that the catalog is found inside the mounted archives; it is small
// and read once, so the read waits.
int32_t ReadCatalogFile(const char *pszPath, std::vector<uint8_t> *pbytes)
{
    CFaFile *pfile = nullptr;
    const int32_t stat = g_famgr.OpenFile(&pfile, true, pszPath, 0, kgrfFaPermRead, 0, kFaPriorityDefault, nullptr,
                                          nullptr);
    if (stat != 0 || !pfile) {
        if (pfile)
            ReleaseUnderOwnerLock(pfile);
        return FASTK_NotFound;
    }
    const int64_t cb = g_famgr.FileSize(pfile);
    int32_t fastk = FASTK_IoError;
    if (cb >= 0) {
        pbytes->resize(size_t(cb));
        const int32_t statRead = cb == 0 ? 0 : g_famgr.Read(nullptr, pfile, true, uint64_t(cb), pbytes->data(), nullptr, 0, 0);
        fastk = statRead == 0 ? FASTK_Ok : FASTK_IoError;
    }
    g_famgr.CloseFile(pfile, true);
    ReleaseUnderOwnerLock(pfile);
    return fastk;
}

bool FReadI32(CInStream *pstream, int32_t *pn)
{
    return pstream->Read(sizeof(*pn), pn) == sizeof(*pn);
}

bool FReadString(CInStream *pstream, std::string *pstr)
{
    uint32_t cch = 0;
    if (pstream->Read(sizeof(cch), &cch) != sizeof(cch) || cch > kcbStringMax ||
        cch > pstream->Size() - pstream->Tell())
        return false;
    pstr->resize(cch);
    return pstream->Read(cch, pstr->data()) == cch;
}

} // namespace

CWorldCatalog::CWorldCatalog()
    : m_tickSource(TICK_NEVER), m_access{&StatCatalogFile, &ReadCatalogFile},
      m_pfnPackExists(&CArchiveMgr::FPackFileExists)
{
}

CWorldCatalog *PWorldCatalog()
{
    static CWorldCatalog s_catalog;
    return &s_catalog;
}

void CWorldCatalog::Invalidate()
{
    if (m_state != CATALOGSTATEK_Loaded)
        return;
    m_tFile = 0;
    m_tickSource = TICK_NEVER;
    m_state = CATALOGSTATEK_MustRead;
}

void CWorldCatalog::Refresh()
{
    const int32_t tick = g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
    if (m_state != CATALOGSTATEK_MustRead || tick == m_tickSource)
        return;
    m_tickSource = tick;
    const CStr strPath = CArchiveMgr::BuildPath(kiRootCatalog, kszCatalogFile, nullptr, 0);
    int64_t tModify = 0;
    const int32_t fastk = m_access.pfnStat(strPath.Psz(), &tModify);
    if (fastk != FASTK_Ok) {
        m_state = fastk == FASTK_NotFound ? CATALOGSTATEK_NotFound : CATALOGSTATEK_StatFailed;
        m_aworld.clear();
        return;
    }
    if (tModify == m_tFile)
        return;
    m_tFile = tModify;
    m_aworld.clear();
    std::vector<uint8_t> bytes;
    if (m_access.pfnRead(strPath.Psz(), &bytes) != FASTK_Ok) {
        m_state = CATALOGSTATEK_NotFound;
        return;
    }
    m_state = bytes.size() < kcbCatalogMin ? CATALOGSTATEK_Unreadable : ParseWorlds(bytes);
    if (m_state != CATALOGSTATEK_Loaded)
        m_aworld.clear();
}

int32_t CWorldCatalog::ParseWorlds(const std::vector<uint8_t> &bytes)
{
    CMemInStream stream(kgrfStreamDefault);
    stream.SetBlock(bytes.size(), bytes.data(), false, 0);
    int32_t kind = 0;
    if (!FReadI32(&stream, &kind) || kind != kCatalogKind)
        return CATALOGSTATEK_Unreadable;
    for (int32_t versionWanted : kaCatalogVersion) {
        int32_t version = 0;
        if (!FReadI32(&stream, &version))
            return CATALOGSTATEK_Unreadable;
        if (version != versionWanted)
            return version < versionWanted ? CATALOGSTATEK_Older : CATALOGSTATEK_Newer;
    }
    int32_t cSkipped = 0;
    std::string str;
    if (!FReadI32(&stream, &cSkipped))
        return CATALOGSTATEK_Unreadable;
    for (uint32_t i = 0; i < uint32_t(cSkipped); ++i)
        if (!FReadString(&stream, &str))
            return CATALOGSTATEK_Unreadable;
    int32_t cWorld = 0;
    if (!FReadI32(&stream, &cWorld))
        return CATALOGSTATEK_Unreadable;
    for (uint32_t iWorld = 0; iWorld < uint32_t(cWorld); ++iWorld) {
        SCatalogWorld world;
        int32_t cItem = 0;
        if (!FReadString(&stream, &world.strName) || !FReadI32(&stream, &cItem) || cItem < 0)
            return CATALOGSTATEK_Unreadable;
        for (int32_t i = 0; i < cItem; ++i) {
            SCatalogItem item;
            uint8_t bKind = 0;
            if (!FReadString(&stream, &item.strPack) || stream.Read(1, &bKind) != 1)
                return CATALOGSTATEK_Unreadable;
            item.hash = uint64_t(HashName(item.strPack.c_str()));
            item.kind = bKind;
            world.aitem.push_back(std::move(item));
        }
        int32_t cKey = 0;
        if (!FReadI32(&stream, &cKey) || cKey < 0)
            return CATALOGSTATEK_Unreadable;
        for (int32_t i = 0; i < cKey; ++i) {
            if (!FReadString(&stream, &str))
                return CATALOGSTATEK_Unreadable;
            // The online configuration knows the key by name from now on; the text is copied.
            world.akeyConfig.push_back(RegisterHashName(str.c_str(), true));
        }
        std::stable_sort(world.aitem.begin(), world.aitem.end(),
                         [](const SCatalogItem &a, const SCatalogItem &b) {
                             return PackKindMask(a.kind) < PackKindMask(b.kind);
                         });
        // A world whose packs are not all installed cannot be offered.
        const bool fInstalled =
            std::all_of(world.aitem.begin(), world.aitem.end(), [this](const SCatalogItem &item) {
                return m_pfnPackExists(item.strPack.c_str(), item.kind);
            });
        if (fInstalled)
            m_aworld.push_back(std::move(world));
    }
    return CATALOGSTATEK_Loaded;
}

const SCatalogWorld *CWorldCatalog::PFindWorld(const char *pszName)
{
    Refresh();
    if (m_state != CATALOGSTATEK_Loaded || !pszName)
        return nullptr;
    for (const SCatalogWorld &world : m_aworld)
        if (strcasecmp(world.strName.c_str(), pszName) == 0)
            return &world;
    return nullptr;
}

int FirstPlayableItemKind(const SCatalogWorld &world)
{
    for (const SCatalogItem &item : world.aitem)
        if (item.kind == 1 || item.kind == 3 || item.kind == 14 || item.kind == 22)
            return item.kind;
    return -1;
}

bool FTitleWorldAvailable()
{
    return PWorldCatalog()->PFindWorld(g_strTitleWorld.Psz()) != nullptr;
}

void CopyTitleWorldName(CStr *pstrOut)
{
    *pstrOut = CStr(g_strTitleWorld.Psz());
}
