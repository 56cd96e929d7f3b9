#include "ne/online/tbpcimport.h"

#include <atomic>
#include <mutex>

namespace {

struct STbPcTable
{
    void *apfn[kcTbPcEntry] = {};
    std::atomic<int32_t> fLoaded{0};
    PfnTbPcApiHook pfnHook = nullptr;
};

STbPcTable &Table()
{
    static STbPcTable s_table;
    return s_table;
}

// One call through the table: the hook first, then the bound entry point, else the
// not-loaded or missing-entry answer.
template <typename Fn, typename... Args>
int32_t CallEntry(int iEntry, int32_t resultAbsent, int32_t resultMissing, Args... args)
{
    std::shared_lock lock(GetTbPcLock());
    STbPcTable &table = Table();
    const bool fLoaded = table.fLoaded.load() != 0;
    if (table.pfnHook) {
        if (!fLoaded)
            return resultAbsent;
        table.pfnHook(g_apszTbPcEntry[iEntry]);
    }
    if (!fLoaded)
        return resultAbsent;
    void *pfn = table.apfn[iEntry];
    if (!pfn)
        return resultMissing;
    return reinterpret_cast<Fn *>(pfn)(args...);
}

template <typename Fn, typename... Args> int32_t Call(int iEntry, Args... args)
{
    return CallEntry<Fn>(iEntry, kTbPcNotLoaded, kTbPcEntryMissing, args...);
}

} // namespace

// The entry table's names in row order: the loader binds by them.
const char *const g_apszTbPcEntry[kcTbPcEntry] = {
    "zqeTbPcInitializeInternal",
    "zqeCommonDialogInitialize",
    "zqeCommonDialogIsUsed",
    "zqeMsgDialogInitialize",
    "zqeMsgDialogOpen",
    "zqeMsgDialogUpdateStatus",
    "zqeMsgDialogGetStatus",
    "zqeMsgDialogGetResult",
    "zqeMsgDialogClose",
    "zqeMsgDialogTerminate",
    "zqeWqAuthCreateRequest",
    "zqeWqAuthCreateAsyncRequest",
    "zqeWqAuthDeleteRequest",
    "zqeWqAuthAbortRequest",
    "zqeWqAuthSetTimeout",
    "zqeWqAuthWaitAsync",
    "zqeWqAuthPollAsync",
    "zqeWqAuthGetAuthorizationCodeV3",
    "zqeWqAuthGetPlatformError",
    "zqeWqSetAdditionalScope",
    "zqeWqCheckCallback",
    "zqeWqGetState",
    "zqeWqRegisterStateCallbackA",
    "zqeWqUnregisterStateCallbackA",
    "zqeWqGetAccountIdA",
    "zqeWqGetUserIdByAccountId",
    "zqeWqGetOnlineId",
    "zqeWqGetAccountCountryA",
    "zqeWqNotifyPremiumFeature",
    "zqeWqCreateRequest",
    "zqeWqCreateAsyncRequest",
    "zqeWqDeleteRequest",
    "zqeWqAbortRequest",
    "zqeWqSetTimeout",
    "zqeWqWaitAsync",
    "zqeWqPollAsync",
    "zqeWqGetAccountLanguage2",
    "zqeWqGetAccountAge",
    "zqeWqSignOut",
    "zqeWqGetPlatformError",
    "zqeWqTrophy2CreateContext",
    "zqeWqTrophy2DestroyContext",
    "zqeWqTrophy2ShowTrophyList",
    "zqeWqQuorlCreateContext",
    "zqeWqQuorlDestroyContext",
    "zqeWqQuorlRegisterContext",
    "zqeWqQuorlCreateHandle",
    "zqeWqQuorlDestroyHandle",
    "zqeWqQuorlAbortHandle",
    "zqeWqQuorlInitialize",
    "zqeWqQuorlTerminate",
    "zqeWqQuorlGetMemoryStat",
    "zqeWqQuorlPostEvent",
    "zqeWqQuorlCreateEvent",
    "zqeWqQuorlDestroyEvent",
    "zqeWqQuorlEventEstimateSize",
    "zqeWqQuorlEventToString",
    "zqeWqQuorlCreateEventPropertyObject",
    "zqeWqQuorlDestroyEventPropertyObject",
    "zqeWqQuorlEventPropertyObjectSetString",
    "zqeWqQuorlEventPropertyObjectSetInt32",
    "zqeWqQuorlEventPropertyObjectSetUInt32",
    "zqeWqQuorlEventPropertyObjectSetInt64",
    "zqeWqQuorlEventPropertyObjectSetUInt64",
    "zqeWqQuorlEventPropertyObjectSetFloat32",
    "zqeWqQuorlEventPropertyObjectSetFloat64",
    "zqeWqQuorlEventPropertyObjectSetBool",
    "zqeWqQuorlEventPropertyObjectSetBinary",
    "zqeWqQuorlEventPropertyObjectSetObject",
    "zqeWqQuorlEventPropertyObjectSetArray",
    "zqeWqQuorlCreateEventPropertyArray",
    "zqeWqQuorlDestroyEventPropertyArray",
    "zqeWqQuorlEventPropertyArraySetString",
    "zqeWqQuorlEventPropertyArraySetInt32",
    "zqeWqQuorlEventPropertyArraySetUInt32",
    "zqeWqQuorlEventPropertyArraySetInt64",
    "zqeWqQuorlEventPropertyArraySetUInt64",
    "zqeWqQuorlEventPropertyArraySetFloat32",
    "zqeWqQuorlEventPropertyArraySetFloat64",
    "zqeWqQuorlEventPropertyArraySetBool",
    "zqeWqQuorlEventPropertyArraySetBinary",
    "zqeWqQuorlEventPropertyArraySetObject",
    "zqeWqQuorlEventPropertyArraySetArray",
    "zqeWqQuorlGetStorageStat",
    "zqeWqQuorlGetPlatformError",
    "zqeWqWebApi2Initialize",
    "zqeWqWebApi2Terminate",
    "zqeWqWebApi2CreateUserContext",
    "zqeWqWebApi2DeleteUserContext",
    "zqeWqWebApi2CreateRequest",
    "zqeWqWebApi2DeleteRequest",
    "zqeWqWebApi2AbortRequest",
    "zqeWqWebApi2SendRequest",
    "zqeWqWebApi2ReadData",
    "zqeWqWebApi2AddHttpRequestHeader",
    "zqeWqWebApi2GetHttpResponseHeaderValueLength",
    "zqeWqWebApi2GetHttpResponseHeaderValue",
    "zqeWqWebApi2GetMemoryPoolStats",
    "zqeWqWebApi2GetPlatformError",
    "zqeWqWebApi2PushEventCreateHandle",
    "zqeWqWebApi2PushEventDeleteHandle",
    "zqeWqWebApi2PushEventAbortHandle",
    "zqeWqWebApi2PushEventCreateFilter",
    "zqeWqWebApi2PushEventDeleteFilter",
    "zqeWqWebApi2PushEventRegisterCallback",
    "zqeWqWebApi2PushEventUnregisterCallback",
    "zqeWqWebApi2PushEventRegisterPushContextCallback",
    "zqeWqWebApi2PushEventUnregisterPushContextCallback",
    "zqeWqWebApi2PushEventCreatePushContext",
    "zqeWqWebApi2PushEventDeletePushContext",
    "zqeWqWebApi2PushEventStartPushContextCallback",
    "zqeWqWebApi2PushEventGetPlatformError",
    "zqeTbPcTerminate",
    "zqeTbPcSetDeviceDataCollectionSetting",
    "zqeSigninDialogInitialize",
    "zqeSigninDialogOpen",
    "zqeSigninDialogUpdateStatus",
    "zqeSigninDialogGetStatus",
    "zqeSigninDialogGetResult",
    "zqeSigninDialogGetPlatformError",
    "zqeSigninDialogClose",
    "zqeSigninDialogTerminate",
    "zqeSystemServiceInitializeFriendsListDialogParam",
    "zqeSystemServiceLaunchFriendsListDialog",
    "zqeSystemServiceInitializePlayerDialogParam",
    "zqeSystemServiceLaunchPlayerDialog",
    "zqeUserServiceLoadUserByAccountId",
    "zqeUserServiceLoadLastSignInUser",
    "zqeUserServiceUnloadUser",
};

std::shared_mutex &GetTbPcLock()
{
    // Made once, whichever thread asks first.
    static std::shared_mutex s_lock;
    return s_lock;
}

bool FTbPcLoaded()
{
    return Table().fLoaded.load() != 0;
}

void BindTbPcEntry(int iEntry, void *pfn)
{
    if (iEntry < 0 || iEntry >= kcTbPcEntry)
        return;
    std::unique_lock lock(GetTbPcLock());
    Table().apfn[iEntry] = pfn;
}

void SetTbPcLoaded(bool fLoaded)
{
    std::unique_lock lock(GetTbPcLock());
    Table().fLoaded.store(fLoaded ? 1 : 0);
}

void SetTbPcApiHook(PfnTbPcApiHook pfn)
{
    std::unique_lock lock(GetTbPcLock());
    Table().pfnHook = pfn;
}

void ResetTbPcEntries()
{
    std::unique_lock lock(GetTbPcLock());
    STbPcTable &table = Table();
    for (void *&pfn : table.apfn)
        pfn = nullptr;
    table.pfnHook = nullptr;
}

int32_t zqeMsgDialogInitialize()
{
    return Call<int32_t()>(TBPCENTRY_MsgDialogInitialize);
}

int32_t zqeMsgDialogOpen(const SZqeMsgDialogParam *pparam)
{
    return Call<int32_t(const SZqeMsgDialogParam *)>(TBPCENTRY_MsgDialogOpen, pparam);
}

int32_t zqeMsgDialogUpdateStatus()
{
    return CallEntry<int32_t()>(TBPCENTRY_MsgDialogUpdateStatus, 0, 0);
}

int32_t zqeMsgDialogGetResult(SZqeMsgDialogResult *presult)
{
    return Call<int32_t(SZqeMsgDialogResult *)>(TBPCENTRY_MsgDialogGetResult, presult);
}

int32_t zqeMsgDialogClose()
{
    return Call<int32_t()>(TBPCENTRY_MsgDialogClose);
}

int32_t zqeMsgDialogTerminate()
{
    return Call<int32_t()>(TBPCENTRY_MsgDialogTerminate);
}

int32_t zqeWqWebApi2Initialize(int32_t cbPool)
{
    return Call<int32_t(int32_t)>(TBPCENTRY_WebApi2Initialize, cbPool);
}

int32_t zqeWqWebApi2Terminate(int32_t idWebApi)
{
    return Call<int32_t(int32_t)>(TBPCENTRY_WebApi2Terminate, idWebApi);
}

int32_t zqeWqWebApi2CreateUserContext(int32_t idWebApi, int32_t idUser)
{
    return Call<int32_t(int32_t, int32_t)>(TBPCENTRY_WebApi2CreateUserContext, idWebApi, idUser);
}

int32_t zqeWqWebApi2DeleteUserContext(int32_t idWebApi, int32_t idUserContext)
{
    return Call<int32_t(int32_t, int32_t)>(TBPCENTRY_WebApi2DeleteUserContext, idWebApi, idUserContext);
}

int32_t zqeWqWebApi2CreateRequest(int32_t idUserContext, const char *pszApiGroup, const char *pszPath,
                                  const char *pszMethod, const SZqeWebApiContent *pcontent,
                                  int64_t *pidRequest)
{
    return Call<int32_t(int32_t, const char *, const char *, const char *, const SZqeWebApiContent *,
                        int64_t *)>(TBPCENTRY_WebApi2CreateRequest, idUserContext, pszApiGroup, pszPath,
                                    pszMethod, pcontent, pidRequest);
}

int32_t zqeWqWebApi2DeleteRequest(int64_t idRequest)
{
    return Call<int32_t(int64_t)>(TBPCENTRY_WebApi2DeleteRequest, idRequest);
}

int32_t zqeWqWebApi2AbortRequest(int64_t idRequest)
{
    return Call<int32_t(int64_t)>(TBPCENTRY_WebApi2AbortRequest, idRequest);
}

int32_t zqeWqWebApi2SendRequest(int64_t idRequest, const void *pv, uint64_t cb, SZqeWebApiResponseInfo *pinfo)
{
    return Call<int32_t(int64_t, const void *, uint64_t, SZqeWebApiResponseInfo *)>(
        TBPCENTRY_WebApi2SendRequest, idRequest, pv, cb, pinfo);
}

int32_t zqeWqWebApi2ReadData(int64_t idRequest, void *pv, uint64_t cb)
{
    return Call<int32_t(int64_t, void *, uint64_t)>(TBPCENTRY_WebApi2ReadData, idRequest, pv, cb);
}

int32_t zqeWqWebApi2AddHttpRequestHeader(int64_t idRequest, const char *pszName, const char *pszValue)
{
    return Call<int32_t(int64_t, const char *, const char *)>(TBPCENTRY_WebApi2AddHttpRequestHeader,
                                                              idRequest, pszName, pszValue);
}

int32_t zqeWqWebApi2GetHttpResponseHeaderValue(int64_t idRequest, const char *pszName, char *pszValue,
                                               uint64_t cb)
{
    return Call<int32_t(int64_t, const char *, char *, uint64_t)>(TBPCENTRY_WebApi2GetHttpResponseHeaderValue,
                                                                  idRequest, pszName, pszValue, cb);
}

int32_t zqeWqWebApi2PushEventCreateHandle(int32_t idWebApi)
{
    return Call<int32_t(int32_t)>(TBPCENTRY_WebApi2PushEventCreateHandle, idWebApi);
}

int32_t zqeWqWebApi2PushEventDeleteHandle(int32_t idWebApi, int32_t idHandle)
{
    return Call<int32_t(int32_t, int32_t)>(TBPCENTRY_WebApi2PushEventDeleteHandle, idWebApi, idHandle);
}

int32_t zqeWqWebApi2PushEventCreateFilter(int32_t idWebApi, int32_t idHandle, const char *pszService,
                                          int32_t label, const SZqePushDataType *adatatype,
                                          uint64_t cDataType)
{
    return Call<int32_t(int32_t, int32_t, const char *, int32_t, const SZqePushDataType *, uint64_t)>(
        TBPCENTRY_WebApi2PushEventCreateFilter, idWebApi, idHandle, pszService, label, adatatype, cDataType);
}

int32_t zqeWqWebApi2PushEventDeleteFilter(int32_t idWebApi, int32_t idFilter)
{
    return Call<int32_t(int32_t, int32_t)>(TBPCENTRY_WebApi2PushEventDeleteFilter, idWebApi, idFilter);
}

int32_t zqeWqWebApi2PushEventRegisterCallback(int32_t idUserContext, int32_t idFilter, PfnZqePushEvent pfn,
                                              void *pvUser)
{
    return Call<int32_t(int32_t, int32_t, PfnZqePushEvent, void *)>(
        TBPCENTRY_WebApi2PushEventRegisterCallback, idUserContext, idFilter, pfn, pvUser);
}

int32_t zqeWqWebApi2PushEventUnregisterCallback(int32_t idUserContext, int32_t idCallback)
{
    return Call<int32_t(int32_t, int32_t)>(TBPCENTRY_WebApi2PushEventUnregisterCallback, idUserContext,
                                           idCallback);
}

int32_t zqeSystemServiceLaunchFriendsListDialog(const SZqeFriendsListDialogParam *pparam)
{
    return Call<int32_t(const SZqeFriendsListDialogParam *)>(TBPCENTRY_SystemServiceLaunchFriendsListDialog,
                                                              pparam);
}

void zqeSystemServiceInitializePlayerDialogParam(SZqePlayerDialogParam *pparam)
{
    std::shared_lock lock(GetTbPcLock());
    STbPcTable &table = Table();
    if (table.fLoaded.load() == 0)
        return;
    if (table.pfnHook)
        table.pfnHook(g_apszTbPcEntry[TBPCENTRY_SystemServiceInitializePlayerDialogParam]);
    if (void *pfn = table.apfn[TBPCENTRY_SystemServiceInitializePlayerDialogParam])
        reinterpret_cast<void (*)(SZqePlayerDialogParam *)>(pfn)(pparam);
}

int32_t zqeSystemServiceLaunchPlayerDialog(const SZqePlayerDialogParam *pparam)
{
    return Call<int32_t(const SZqePlayerDialogParam *)>(TBPCENTRY_SystemServiceLaunchPlayerDialog, pparam);
}
