#pragma once

#include <cstdint>
#include <string>

// The start-up record that describes this product to the platform layer. WinMain fills it in its
// own frame; the application object keeps a copy, and the crash handler and the settings store
// read it. Copies copy every member (texts by value, pointers as they are).
namespace qv {

struct SQvGraphicsConfig;
struct SQvSwapChainState;

// Runs during a display change with copies of the configuration and the swap chain's state.
using PfnDisplayChange = void (*)(const SQvGraphicsConfig *pConfig, const SQvSwapChainState *pState);

// Parameters for a second storefront; carried, never read in this system.
struct SQvStoreParams
{
    static constexpr int kcText = 8;
    std::string aText[kcText];
    uint32_t value = 0;
    uint8_t fFlagA = 0;
    uint8_t fFlagB = 0;
};

// Steam entry points by index, cast by the Steam service to their real types. The table lives in
// WinMain's frame for the whole run.
using PfnSteamEntry = void (*)();
enum QvSteamApiEntry : int
{
    kSteamApps = 0,
    kSteamUser = 1,
    kSteamFriends = 2,
    kSteamUtils = 3,
    kSteamUserStats = 4,
    kSteamController = 5,
    kSteamInput = 6,
    kSteamRemoteStorage = 7,
    kSteamRemotePlay = 8,
    kSteamNetworkingUtils = 9,
    kSteamNetworkingSockets = 10,
    kSteamScreenshots = 11,
    kSteamUnused = 12, // never written
    kSteamApiInit = 13,
    kSteamApiShutdown = 14,
    kSteamApiReserved = 15,
    kSteamApiIsSteamRunning = 16,
    kSteamApiRunCallbacks = 17,
    kSteamApiRegisterCallback = 18,
    kSteamApiUnregisterCallback = 19,
    kSteamApiRegisterCallResult = 20,
    kSteamApiUnregisterCallResult = 21,
};
constexpr int kcSteamApiEntry = 22;

struct SQvSteamApiTable
{
    PfnSteamEntry apfn[kcSteamApiEntry] = {};
};

struct SQvStartupConfig
{
    void *instance = nullptr;   // the program image
    std::string commandLine;    // raw, as the program received it
    std::string registryKey;    // the product's key below the current user's root
    std::u16string productPath; // maker and product folder path, "\"-separated
    uint32_t steamAppId = 0;
    SQvStoreParams storeParams;
    SQvSteamApiTable *steamApi = nullptr;               // not owned
    std::string crashTag;                               // text for the crash-handling service
    PfnDisplayChange onDisplayChangeMain = nullptr;     // main thread, as a change starts
    PfnDisplayChange onDisplayChangeMainDone = nullptr; // main thread, after the render side
    PfnDisplayChange onDisplayChangeRender = nullptr;   // render side, after applying

    // Releases every text, the store parameters' included.
    void ClearStrings();
};

} // namespace qv
