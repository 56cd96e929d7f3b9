#pragma once

#include "ne/core/str.h"

#include <cstdint>

// Fixed texts of the engine's vocabulary, bound to their literals before main: no allocation,
// no counting. The few noted as counted copies are built from text instead.

// Steam Input action sets the game-state layers activate.
extern CStr g_strActionSetInGame; // "Set_InGame"
extern CStr g_strActionSetMenus;  // "Set_Menus"

// Steam Input action names of the controller set-up; counted copies (count 1).
extern CStr g_strSteamInputStickPadGyro00; // "SteamInput_StickPadGyro_00"
extern CStr g_strSteamInputStickPadGyro01; // "SteamInput_StickPadGyro_01"; also decides gamepad use
extern CStr g_strSteamInputStickLeft;      // "SteamInput_StickLeft"
extern CStr g_strSteamInputStickRight;     // "SteamInput_StickRight"
extern CStr g_strSteamInputCustom00;       // "SteamInput_Custom_00"

// Labels the particle-system editor shows; one shared copy.
extern CStr g_strPsysEditorLabel;           // "[psys-editor]"
extern CStr g_strPsysUnreferencedUserParam; // "unreferenced USER_PARAMETER"
extern CStr g_strPsysUnreferencedVariable;  // "unreferenced VARIABLE"

// Texts the title information record copies at start-up.
extern CStr g_strTitleProduct;         // "Quillmarch"
extern CStr g_strTitleVersion;         // "01.00"
extern CStr g_strTitleVersionApp;      // "01.00"
extern CStr g_strLanguageGroupDefault; // "Default (All)"
extern CStr g_strBuildIdUnknown;       // "unknown_build"
extern CStr g_strConsoleNameUnknown;   // "unknown_console"
extern CStr g_strStoreContentId;       // 36 characters

constexpr int kcchStoreContentId = 36;

// Join requests from platform invitations: the command-line prefix and the length of a whole
// join argument (the prefix and a 36-character session id), computed at start.
constexpr int kcchJoinSessionId = 36;
extern CStr g_strJoinPrefix; // "-join:"
extern int32_t g_cchJoinArgument;

// World name of the title screen.
extern CStr g_strTitleWorld; // "wispen_title"

// Push events of the console maker's web API the network-platform manager subscribes to.
constexpr int kcPushEvent = 4;
extern CStr g_astrPushEvent[kcPushEvent]; // "wq:service:..."

// Online configuration service: its hosts (the live one bound twice) and its cache file.
extern CStr g_strOnlineConfigHostDev;
extern CStr g_strOnlineConfigHostLive;
extern CStr g_strOnlineConfigHostLiveAlt; // the same live host
extern CStr g_strOnlineConfigCacheFile;   // "wispenconfig_7.data"

// Telemetry event names and upload headers.
extern CStr g_strTelemetryAuthSuccess; // "AuthSuccess"
extern CStr g_strTelemetryAuthFailure; // "AuthFailure"
extern CStr g_strTelemetryTnwLink;     // "TNWLink"
extern CStr g_strTelemetryContentType; // "application/json"
extern CStr g_strTelemetryApiVersion;  // "v1.0"

// Sound package per text language, scanned for the current language; any language not
// listed takes the default.
struct SSoundPackageEntry
{
    int32_t language; // text language id
    CStr strPackage;
};
constexpr int kcSoundPackageEntry = 2;
extern SSoundPackageEntry g_asoundpackage[kcSoundPackageEntry];
extern CStr g_strSoundPackageDefault; // "game.sprig"

// Render parameter whose hash the scene renderer's update matches.
extern CStr g_strRenderParamUiPulse; // "ui_pulse"

// Environments of the cross-play web service, indexed by environment number.
constexpr int kcCrossPlayEnv = 4;
extern CStr g_astrCrossPlayEnv[kcCrossPlayEnv]; // "cv-int", "prod-qa", "wq", "unknown"
