#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CStr;

// The world catalog: the file "load_menu_catalog.log" in archive root 5 lists the worlds the
// front end may offer and the packs each needs. It is read on the first lookup, at most once
// per frame tick, and read again after the record table's update invalidates it. Main thread.

enum catalogstatek : int32_t
{
    CATALOGSTATEK_Loaded = 0,
    CATALOGSTATEK_MustRead = 1,
    CATALOGSTATEK_NotFound = 2,
    CATALOGSTATEK_StatFailed = 3,
    CATALOGSTATEK_Unreadable = 4, // too short, of the wrong kind, or damaged
    CATALOGSTATEK_Older = 5,
    CATALOGSTATEK_Newer = 6,
};

struct SCatalogItem
{
    std::string strPack;
    uint64_t hash = 0; // HashName of the pack name
    int32_t kind = 0;  // pack kind, stored as a byte
};

struct SCatalogWorld
{
    std::string strName;
    std::vector<SCatalogItem> aitem;
    std::vector<uint64_t> akeyConfig; // online-configuration key hashes
};

// How the catalog reaches its file; file-layer codes (0 done, 11 not found).
struct SCatalogFileAccess
{
    int32_t (*pfnStat)(const char *pszPath, int64_t *ptModify);
    int32_t (*pfnRead)(const char *pszPath, std::vector<uint8_t> *pbytes);
};

class CWorldCatalog
{
public:
    CWorldCatalog();

    // Null unless loaded; else the first world of that name, ASCII case ignored.
    const SCatalogWorld *PFindWorld(const char *pszName);
    void Refresh();
    // A loaded catalog is read again by the next lookup in a later tick.
    void Invalidate();

    int32_t m_state = CATALOGSTATEK_MustRead;
    int64_t m_tFile = 0;  // the file's time when last read; 0 = none
    int32_t m_tickSource; // frame-step ticks at the last refresh
    std::vector<SCatalogWorld> m_aworld;
    SCatalogFileAccess m_access;
    bool (*m_pfnPackExists)(const char *pszName, int kind);

private:
    int32_t ParseWorlds(const std::vector<uint8_t> &bytes);
};

CWorldCatalog *PWorldCatalog();

// The pack kind of the first item of kind 1, 3, 14 or 22; -1 when none.
int FirstPlayableItemKind(const SCatalogWorld &world);
// The catalog offers the title world.
bool FTitleWorldAvailable();
// A counted copy of "wispen_title".
void CopyTitleWorldName(CStr *pstrOut);
