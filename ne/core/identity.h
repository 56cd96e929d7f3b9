#pragma once

#include "ne/core/ary.h"
#include "ne/core/refary.h"
#include "ne/core/str.h"

#include <cstdint>

class CBasic;

// Languages are engine language indexes (0..30, -1 none); a language mask
// has bit i set for language i.

// False for the languages that have voice recordings (0 to 5, 7, 8, 16, 17,
// 20), true for every other value.
bool FLanguageTextOnly(int language);
// 0 for -1.
uint32_t BitFromLanguage(int language);
// The paired regional variant, both ways (1/18, 2/22, 3/20, 7/17); -1 else.
int FallbackLanguage(int language);
// The languages the product ships text for.
uint32_t GrfTextLanguages();
// False for the languages written in a script of their own, whose texts need their own font
// (Japanese, Russian, Korean, both Chinese, Arabic, Greek, Thai); true for every other value.
bool FLanguageUsesLatinFallback(int language);

// The player ids of the session and their objects, by the same index. The
// first id is the local player's. Each object slot is a tracked reference,
// cleared when the object dies. Main thread; no lock.
class CIdTable
{
public:
    CIdTable();
    ~CIdTable();
    CIdTable(const CIdTable &) = delete;
    CIdTable &operator=(const CIdTable &) = delete;

    // The object of the first equal id; null when none is equal.
    CBasic *PFind(int id) const;
    // Gives the first equal id the object (or none). Nothing happens for an
    // id not in the table. When it is the local player's id, the volume
    // buttons that follow the local player bind to the object.
    void SetObject(int id, CBasic *pobj);
    // Appends an id without an object.
    void AddId(int id);

    int m_cChange = 0;  // SetObject calls that found their id
    int32_t m_mode = 0; // the session's mode; in mode 2 the controllers never count as long idle
    CAry<int32_t> m_aryId;
    CRefAry<CBasic> m_arypobj;
};

// What the record reads of the areas above the core, each filled by its area
// before main. A null entry behaves as absent: no platform language, no voice
// archive, no request from the profile, no volume buttons, no margins, voice
// lines in every language.
struct SGameTextLanguageLinks
{
    int (*pfnPlatformLanguageIndex)();             // the store's game language, -1 for none
    bool (*pfnFArchiveFound)(const CStr &strName); // the ".tbarc" archive of that name is mounted
    int (*pfnRequestedTextLanguage)();             // the profile's requests, -1 while unset
    int (*pfnRequestedVoiceLanguage)();
    void (*pfnBindLocalPlayerButtons)(CBasic *pobj); // volume buttons following the local player
    void (*pfnUpdateScreenMargins)();
    uint32_t (*pfnVoiceLanguageMask)(); // the languages of the conversations' voice lines
};

// What the engine knows of the running copy and its user: languages, content
// identifier with region and edition, build id, computer name and the player
// id table. One global record; main thread; no lock.
class CGameTextLanguage
{
public:
    CGameTextLanguage();

    // The text languages the product supports and the installed voice
    // languages (English always).
    void DetectLanguages();
    // Build id, region, edition, the languages in force, computer name and
    // the local player's id.
    void InitBuildInfo();
    // Picks the derived, text and voice languages from the masks, the
    // platform's language and the profile's requests.
    void Resolve();
    // A start request of -1 becomes 0.
    void FrameReset();
    const CStr *PBuildId() const { return &m_strBuildId; }
    // The local user id handed to the platform's presence update: always 0.
    const uint32_t *PLocalUserId() const;
    void RefreshScreenMargins();

    int m_languageSystem = 1;
    int m_languageDerived = 1; // the system language, its fallback or the default
    int m_languageText = 1;
    int m_languageVoice = 1;
    uint8_t m_fVoiceFallback = 0; // the voice is neither the requested nor the derived language
    CStr m_strContentId;          // 36 characters; [0] region letter, [7, 16) title id
    CStr m_strTitleName;
    CStr m_strExtra1; // static values no code reads yet
    CStr m_strExtra2;
    int m_nExtra = 0;
    CStr m_strExtra3;
    int m_languageDefault = 1;
    uint32_t m_grfLanguageText = 0;
    uint32_t m_grfLanguageVoice = 0;
    int m_region = 0;       // 0..3
    int m_edition = -1;     // 4, 6, 8, 9 or 10 once known
    int m_productKind = -1; // from the build's product code at start-up (unknown codes give 9)
    uint8_t m_bDetectFlag = 0;
    CStr m_strBuildId;
    CStr m_strComputerName;
    CIdTable m_idtable;
    uint8_t m_abRenderFlag[2] = {}; // read by the render front end
    int m_startRequest = -1;
    // How the start-up begins: -1 until start-up phase 2 decides, 1 joining a co-op session from
    // an invitation, 0 otherwise.
    int32_t m_joinValue = -1;

    static SGameTextLanguageLinks s_links;
};

extern CGameTextLanguage g_gametextlanguage;

// The current text language's index, which picks the title world and the splash movie.
int ILanguageCur();
// The record's flag byte.
bool FLanguageFlag(const CGameTextLanguage &gametextlanguage);
