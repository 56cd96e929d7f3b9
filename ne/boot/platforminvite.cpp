#include "ne/boot/platforminvite.h"

#include "extern/qvapp/Src/qvapp.h"
#include "extern/qvapp/Src/qvlog.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvstartupconfig.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "ne/boot/staticstr.h"
#include "ne/core/hashname.h"
#include "ne/core/identity.h"
#include "ne/core/str.h"
#include "ne/online/invitedeny.h"
#include "ne/online/netconfig.h"
#include "ne/online/wqmgr.h"
#include "ne/script/variant.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr char kszChannel[] = "PlatformInvite";
constexpr size_t kcchStartupShort = 135;
constexpr uint8_t kScrambleKey = 0x5C;
constexpr uint8_t kScrambleStep = 7;

constexpr uint8_t kabScrambled[] = {
    0x14, 0x02, 0x06, 0x07, 0x19, 0x11, 0xe3, 0xad, 0xe7, 0xef, 0xc3, 0xdb, 0xc4, 0x9a, 0xcb, 0xb5, 0xf6,
    0xf3, 0xaa, 0x8d, 0x89, 0x9b, 0x90, 0x92, 0x76, 0x66, 0x32, 0x75, 0x41, 0x5e, 0x4b, 0x47, 0x1c, 0x31,
    0x2f, 0x30, 0x3c, 0x26, 0x4a, 0x4d, 0x11, 0x15, 0xe5, 0xe0, 0xfe, 0xf2, 0xbe, 0xc6, 0xcd, 0xdf, 0xd6,
    0xa3, 0xa9, 0xac, 0xbd, 0xae, 0xc4, 0x89, 0x9d, 0x8c, 0x6e, 0x63, 0x22, 0x35, 0x6f, 0x46, 0x58, 0x47,
    0x51, 0x5c, 0x23, 0x6d, 0x20, 0x3a, 0x00, 0x05, 0x15, 0x57, 0x1c, 0xf0, 0xe5, 0xff, 0xee, 0x8d, 0x88,
    0xcc, 0xc4, 0xdc, 0xb7, 0xa3, 0xf2, 0xb1, 0x81, 0x89, 0x8a, 0xd8, 0x93, 0x75, 0x6f, 0x63, 0x38, 0x7e,
    0x54, 0x40, 0x51, 0x5f, 0x62, 0x2f, 0x3f, 0x25, 0x7e, 0x11, 0x04, 0x1a, 0x09, 0xa1, 0xfa, 0xfa, 0xf8,
    0xbd, 0xcb, 0xcd, 0x92, 0xcd, 0xa8, 0xa2, 0xee, 0xa5, 0xae, 0x8c, 0x8d, 0x83, 0x99, 0x92, 0x2a, 0x2d,
    0x63, 0x72, 0x56, 0x41, 0x10, 0x53, 0x5b, 0x31, 0x2d, 0x3a, 0x36, 0x12, 0x46,
};
static_assert(sizeof(kabScrambled) == 149, "the long form has 149 characters");

// Written once at start-up on the main thread, read by the crash handler afterwards.
bool s_fShortStartupString = false;
bool s_fJoinAccepted = false; // a valid join request was handed on

bool FSessionIdChar(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
}

} // namespace

bool FPlatformInvitesEnabled()
{
    if (!FSteamInitialized())
        return false;
    static const uint64_t s_keyInvites = uint64_t(HashName("steam_platform_invite_enabled"));
    CVariant varDefault;
    varDefault.AssignBool(1);
    CVariant varValue;
    return PNetConfigManager()->GetValue(CFGDK_Latest, s_keyInvites, varDefault, &varValue).GetInt() != 0;
}

bool FCanUsePlatformInvites()
{
    return GetOnlinePlayState(PWqMgr(), nullptr) && FPlatformInvitesEnabled();
}

void OpenPlatformInviteDialog()
{
    if (!FCanUsePlatformInvites())
        return;
    const std::string connect = std::string(g_strJoinPrefix.Psz()) + PWqMgr()->m_szSessionId;
    if (qv::IQvSteam *psteam = qv::GetSteam(); psteam && psteam->FIsInitialized())
        psteam->ActivateOverlayInviteConnectString(connect.c_str(), true);
}

void ParsePlatformJoinRequest(const CStr &strConnect)
{
    if (!FPlatformInvitesEnabled())
        return;
    qv::IQvLog *plog = qv::FServicesCreated() ? qv::GetLog() : nullptr;
    const char *psz = strConnect.Psz();
    const size_t cch = std::strlen(psz);
    const size_t cchPrefix = size_t(g_strJoinPrefix.Cch());
    bool fValid = cch == size_t(g_cchJoinArgument) && strncasecmp(psz, g_strJoinPrefix.Psz(), cchPrefix) == 0;
    for (size_t ich = cchPrefix; fValid && ich < cch; ++ich)
        fValid = FSessionIdChar(psz[ich]);
    if (!fValid) {
        if (plog)
            plog->Log(kszChannel, "Received malformed platform join request");
        return;
    }
    char szSessionId[kcchSessionId + 1] = {};
    std::memcpy(szSessionId, psz + cchPrefix, kcchJoinSessionId);
    if (plog)
        plog->Log(kszChannel, "Received platform join request: %s", szSessionId);
    PWqMgr()->HandleSagewindInvite(szSessionId);
    s_fJoinAccepted = true;
}

bool FJoinRequestAccepted()
{
    return s_fJoinAccepted;
}

void DecideStartupJoinValue()
{
    g_gametextlanguage.m_joinValue = s_fJoinAccepted ? 1 : 0;
}

bool FSteamInitialized()
{
    return qv::FSteamInitialized();
}

void HandleJoinRequestInCommandLine(const char *pszCommandLine)
{
    // The first prefix counts, written exactly; a shorter tail is no request at all.
    const char *pszJoin = pszCommandLine ? std::strstr(pszCommandLine, g_strJoinPrefix.Psz()) : nullptr;
    if (!pszJoin || std::strlen(pszJoin) < size_t(g_cchJoinArgument))
        return;
    ParsePlatformJoinRequest(CStr(pszJoin, uint64_t(g_cchJoinArgument)));
}

void HandlePlatformJoinRequest()
{
    qv::IQvApp *papp = qv::FServicesCreated() ? qv::GetApp() : nullptr;
    if (!FSteamInitialized() || !papp || !papp->PStartupConfig())
        return;
    HandleJoinRequestInCommandLine(papp->PStartupConfig()->commandLine.c_str());
}

void SetShortStartupString(bool fShort)
{
    s_fShortStartupString = fShort;
}

const char *PszScrambledStartupString()
{
    static char s_szLong[sizeof(kabScrambled) + 1];
    static char s_szShort[kcchStartupShort + 1];
    if (!s_szLong[0]) {
        for (size_t ich = 0; ich < sizeof(kabScrambled); ++ich)
            s_szLong[ich] = char(kabScrambled[ich] ^ uint8_t(kScrambleKey + ich * kScrambleStep));
        std::memcpy(s_szShort, s_szLong, kcchStartupShort - 1);
        s_szShort[kcchStartupShort - 1] = '.';
    }
    return s_fShortStartupString ? s_szShort : s_szLong;
}
