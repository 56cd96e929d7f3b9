#include "ne/boot/staticstr.h"

namespace {

constexpr SStrLitT kstrlitActionSetInGame{"Set_InGame"};
constexpr SStrLitT kstrlitActionSetMenus{"Set_Menus"};

constexpr SStrLitT kstrlitPsysEditorLabel{"[psys-editor]"};
constexpr SStrLitT kstrlitPsysUnreferencedUserParam{"unreferenced USER_PARAMETER"};
constexpr SStrLitT kstrlitPsysUnreferencedVariable{"unreferenced VARIABLE"};

constexpr SStrLitT kstrlitTitleProduct{"Quillmarch"};
constexpr SStrLitT kstrlitTitleVersion{"01.00"};
constexpr SStrLitT kstrlitLanguageGroupDefault{"Default (All)"};
constexpr SStrLitT kstrlitBuildIdUnknown{"unknown_build"};
constexpr SStrLitT kstrlitConsoleNameUnknown{"unknown_console"};
constexpr SStrLitT kstrlitStoreContentId{"QM0000-QUILLMARCH_00-000000000000001"};
static_assert(sizeof(kstrlitStoreContentId.ach) == kcchStoreContentId + 1);

constexpr SStrLitT kstrlitJoinPrefix{"-join:"};

constexpr SStrLitT kstrlitTitleWorld{"wispen_title"};

constexpr SStrLitT kstrlitPushBlocklist{"wq:service:blocklist"};
constexpr SStrLitT kstrlitPushContextChanged{"wq:service:presence2:contextChanged"};
constexpr SStrLitT kstrlitPushFriend{"wq:service:friendlist:friend"};
constexpr SStrLitT kstrlitPushOnlineStatus{"wq:service:presence2:onlineStatus"};

// Hosts of our own configuration service; the reserved domain keeps builds off any real host
// until the service is deployed.
constexpr SStrLitT kstrlitOnlineConfigHostDev{"onlineconfig-dev.quillmarch.invalid"};
constexpr SStrLitT kstrlitOnlineConfigHostLive{"onlineconfig.quillmarch.invalid"};
constexpr SStrLitT kstrlitOnlineConfigCacheFile{"wispenconfig_7.data"};

constexpr SStrLitT kstrlitTelemetryAuthSuccess{"AuthSuccess"};
constexpr SStrLitT kstrlitTelemetryAuthFailure{"AuthFailure"};
constexpr SStrLitT kstrlitTelemetryTnwLink{"TNWLink"};
constexpr SStrLitT kstrlitTelemetryContentType{"application/json"};
constexpr SStrLitT kstrlitTelemetryApiVersion{"v1.0"};

constexpr int32_t klanguageSoundE3 = 0;
constexpr int32_t klanguageSoundBeta = 8;
constexpr SStrLitT kstrlitSoundPackageE3{"game_e3.sprig"};
constexpr SStrLitT kstrlitSoundPackageBeta{"beta.sprig"};
constexpr SStrLitT kstrlitSoundPackageDefault{"game.sprig"};

constexpr SStrLitT kstrlitRenderParamUiPulse{"ui_pulse"};

constexpr SStrLitT kstrlitCrossPlayEnvInt{"cv-int"};
constexpr SStrLitT kstrlitCrossPlayEnvQa{"prod-qa"};
constexpr SStrLitT kstrlitCrossPlayEnvLive{"wq"};
constexpr SStrLitT kstrlitCrossPlayEnvUnknown{"unknown"};

} // namespace

constinit CStr g_strActionSetInGame{kstrlitActionSetInGame};
constinit CStr g_strActionSetMenus{kstrlitActionSetMenus};

// Built from text, so each holds its own counted copy.
CStr g_strSteamInputStickPadGyro00{"SteamInput_StickPadGyro_00"};
CStr g_strSteamInputStickPadGyro01{"SteamInput_StickPadGyro_01"};
CStr g_strSteamInputStickLeft{"SteamInput_StickLeft"};
CStr g_strSteamInputStickRight{"SteamInput_StickRight"};
CStr g_strSteamInputCustom00{"SteamInput_Custom_00"};

constinit CStr g_strPsysEditorLabel{kstrlitPsysEditorLabel};
constinit CStr g_strPsysUnreferencedUserParam{kstrlitPsysUnreferencedUserParam};
constinit CStr g_strPsysUnreferencedVariable{kstrlitPsysUnreferencedVariable};

constinit CStr g_strTitleProduct{kstrlitTitleProduct};
constinit CStr g_strTitleVersion{kstrlitTitleVersion};
constinit CStr g_strTitleVersionApp{kstrlitTitleVersion};
constinit CStr g_strLanguageGroupDefault{kstrlitLanguageGroupDefault};
constinit CStr g_strBuildIdUnknown{kstrlitBuildIdUnknown};
constinit CStr g_strConsoleNameUnknown{kstrlitConsoleNameUnknown};
constinit CStr g_strStoreContentId{kstrlitStoreContentId};

constinit CStr g_strJoinPrefix{kstrlitJoinPrefix};
int32_t g_cchJoinArgument = g_strJoinPrefix.Cch() + kcchJoinSessionId;

constinit CStr g_strTitleWorld{kstrlitTitleWorld};

constinit CStr g_astrPushEvent[kcPushEvent] = {kstrlitPushBlocklist, kstrlitPushContextChanged,
                                               kstrlitPushFriend, kstrlitPushOnlineStatus};

constinit CStr g_strOnlineConfigHostDev{kstrlitOnlineConfigHostDev};
constinit CStr g_strOnlineConfigHostLive{kstrlitOnlineConfigHostLive};
constinit CStr g_strOnlineConfigHostLiveAlt{kstrlitOnlineConfigHostLive};
constinit CStr g_strOnlineConfigCacheFile{kstrlitOnlineConfigCacheFile};

constinit CStr g_strTelemetryAuthSuccess{kstrlitTelemetryAuthSuccess};
constinit CStr g_strTelemetryAuthFailure{kstrlitTelemetryAuthFailure};
constinit CStr g_strTelemetryTnwLink{kstrlitTelemetryTnwLink};
constinit CStr g_strTelemetryContentType{kstrlitTelemetryContentType};
constinit CStr g_strTelemetryApiVersion{kstrlitTelemetryApiVersion};

constinit SSoundPackageEntry g_asoundpackage[kcSoundPackageEntry] = {
    {klanguageSoundE3, kstrlitSoundPackageE3},
    {klanguageSoundBeta, kstrlitSoundPackageBeta},
};
constinit CStr g_strSoundPackageDefault{kstrlitSoundPackageDefault};

constinit CStr g_strRenderParamUiPulse{kstrlitRenderParamUiPulse};

constinit CStr g_astrCrossPlayEnv[kcCrossPlayEnv] = {kstrlitCrossPlayEnvInt, kstrlitCrossPlayEnvQa,
                                                     kstrlitCrossPlayEnvLive, kstrlitCrossPlayEnvUnknown};
