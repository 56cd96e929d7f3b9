#pragma once

#include <cstdint>

class CBasic;

// The script methods of the online configuration store; the receiver is the store. Each
// argument block holds the result at 0, then the parameters at their aligned offsets.

// REQUEST_LATEST_CONFIG: a Latest fetch now.
void RequestLatestConfigNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
// WAIT_FOR_CONFIG_DOWNLOAD: the calling thread waits until nothing is outstanding, no result
// waits and no shared merge is pending.
void WaitForConfigDownloadNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
// IS_LATEST_CONFIG_UP_TO_DATE -> bool.
void IsLatestConfigUpToDateNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
// IS_USING_SHARED_OR_UP_TO_DATE_LATEST_CONFIG -> bool.
void IsUsingSharedOrUpToDateLatestConfigNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
// IS_CONFIG_VALID (cfgdk) -> whether that source holds loaded data; false for a value that
// names no source.
void IsConfigValidNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
// GET_CONFIG_VAR (cfgdk, key, default) -> the stored value or the default.
void GetConfigVarNative(CBasic *pbasic, void *pvArgs, uint32_t grfSupplied);
