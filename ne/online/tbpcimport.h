#pragma once

#include <cstdint>
#include <shared_mutex>

struct SZqeFriendsListDialogParam;
struct SZqeMsgDialogParam;
struct SZqePlayerDialogParam;
struct SZqeMsgDialogResult;
struct SZqePushDataType;
struct SZqeWebApiContent;
struct SZqeWebApiResponseInfo;
using PfnZqePushEvent = void (*)(int32_t idUserContext, int32_t idCallback, void *pvUser,
                                 const char *pszDataType);

// The program reaches the console maker's PC SDK only through this layer: one table of the
// SDK's entry points, bound by name at run time by a loader, and one wrapper per entry point
// the program calls. Unbound, every wrapper answers a fixed failure code, so the program runs
// unchanged without the SDK. Any thread: wrappers hold the table's lock shared for the call.

constexpr int kcTbPcEntry = 129;
constexpr int32_t kTbPcNotLoaded = int32_t(0x8A80010D);
constexpr int32_t kTbPcEntryMissing = int32_t(0x8A80010E);

// Rows of the entry table that the program calls.
enum tbpcentryk : int
{
    TBPCENTRY_MsgDialogInitialize = 3,
    TBPCENTRY_MsgDialogOpen = 4,
    TBPCENTRY_MsgDialogUpdateStatus = 5,
    TBPCENTRY_MsgDialogGetResult = 7,
    TBPCENTRY_MsgDialogClose = 8,
    TBPCENTRY_MsgDialogTerminate = 9,
    TBPCENTRY_WebApi2Initialize = 85,
    TBPCENTRY_WebApi2Terminate = 86,
    TBPCENTRY_WebApi2CreateUserContext = 87,
    TBPCENTRY_WebApi2DeleteUserContext = 88,
    TBPCENTRY_WebApi2CreateRequest = 89,
    TBPCENTRY_WebApi2DeleteRequest = 90,
    TBPCENTRY_WebApi2AbortRequest = 91,
    TBPCENTRY_WebApi2SendRequest = 92,
    TBPCENTRY_WebApi2ReadData = 93,
    TBPCENTRY_WebApi2AddHttpRequestHeader = 94,
    TBPCENTRY_WebApi2GetHttpResponseHeaderValue = 96,
    TBPCENTRY_WebApi2PushEventCreateHandle = 99,
    TBPCENTRY_WebApi2PushEventDeleteHandle = 100,
    TBPCENTRY_WebApi2PushEventCreateFilter = 102,
    TBPCENTRY_WebApi2PushEventDeleteFilter = 103,
    TBPCENTRY_WebApi2PushEventRegisterCallback = 104,
    TBPCENTRY_WebApi2PushEventUnregisterCallback = 105,
    TBPCENTRY_SystemServiceLaunchFriendsListDialog = 123,
    TBPCENTRY_SystemServiceInitializePlayerDialogParam = 124,
    TBPCENTRY_SystemServiceLaunchPlayerDialog = 125,
};

// The names of the table's rows, in row order.
extern const char *const g_apszTbPcEntry[kcTbPcEntry];

// True once the loader has bound the SDK.
bool FTbPcLoaded();

// The loader's side. The table's lock, made on first use from any thread.
std::shared_mutex &GetTbPcLock();
void BindTbPcEntry(int iEntry, void *pfn);
void SetTbPcLoaded(bool fLoaded);
// Told the name of every entry point a wrapper is about to call; null for none.
using PfnTbPcApiHook = void (*)(const char *pszEntry);
void SetTbPcApiHook(PfnTbPcApiHook pfn);
// Every slot unbound and the hook removed; the loaded flag stays.
void ResetTbPcEntries();

// Wrappers, with the entry points' names. The two status queries answer 0 (no status)
// instead of a failure code.
int32_t zqeMsgDialogInitialize();
int32_t zqeMsgDialogOpen(const SZqeMsgDialogParam *pparam);
int32_t zqeMsgDialogUpdateStatus();
int32_t zqeMsgDialogGetResult(SZqeMsgDialogResult *presult);
int32_t zqeMsgDialogClose();
int32_t zqeMsgDialogTerminate();

int32_t zqeWqWebApi2Initialize(int32_t cbPool);
int32_t zqeWqWebApi2Terminate(int32_t idWebApi);
int32_t zqeWqWebApi2CreateUserContext(int32_t idWebApi, int32_t idUser);
int32_t zqeWqWebApi2DeleteUserContext(int32_t idWebApi, int32_t idUserContext);
int32_t zqeWqWebApi2CreateRequest(int32_t idUserContext, const char *pszApiGroup, const char *pszPath,
                                  const char *pszMethod, const SZqeWebApiContent *pcontent,
                                  int64_t *pidRequest);
int32_t zqeWqWebApi2DeleteRequest(int64_t idRequest);
int32_t zqeWqWebApi2AbortRequest(int64_t idRequest);
int32_t zqeWqWebApi2SendRequest(int64_t idRequest, const void *pv, uint64_t cb,
                                SZqeWebApiResponseInfo *pinfo);
int32_t zqeWqWebApi2ReadData(int64_t idRequest, void *pv, uint64_t cb);
int32_t zqeWqWebApi2AddHttpRequestHeader(int64_t idRequest, const char *pszName, const char *pszValue);
int32_t zqeWqWebApi2GetHttpResponseHeaderValue(int64_t idRequest, const char *pszName, char *pszValue,
                                               uint64_t cb);
int32_t zqeWqWebApi2PushEventCreateHandle(int32_t idWebApi);
int32_t zqeWqWebApi2PushEventDeleteHandle(int32_t idWebApi, int32_t idHandle);
int32_t zqeWqWebApi2PushEventCreateFilter(int32_t idWebApi, int32_t idHandle, const char *pszService,
                                          int32_t label, const SZqePushDataType *adatatype,
                                          uint64_t cDataType);
int32_t zqeWqWebApi2PushEventDeleteFilter(int32_t idWebApi, int32_t idFilter);
int32_t zqeWqWebApi2PushEventRegisterCallback(int32_t idUserContext, int32_t idFilter, PfnZqePushEvent pfn,
                                              void *pvUser);
int32_t zqeWqWebApi2PushEventUnregisterCallback(int32_t idUserContext, int32_t idCallback);

int32_t zqeSystemServiceLaunchFriendsListDialog(const SZqeFriendsListDialogParam *pparam);
// Fills the parameter with the SDK's defaults; nothing without the SDK or the entry point.
void zqeSystemServiceInitializePlayerDialogParam(SZqePlayerDialogParam *pparam);
int32_t zqeSystemServiceLaunchPlayerDialog(const SZqePlayerDialogParam *pparam);
