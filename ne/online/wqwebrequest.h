#pragma once

#include "ne/core/str.h"
#include "ne/online/wqwebpages.h"

#include <cstdint>

// States of a web API request.
enum wqwebstatek : int32_t
{
    WQWEBSTATEK_New = 0,
    WQWEBSTATEK_Queued = 1,
    WQWEBSTATEK_Running = 2,
    WQWEBSTATEK_Succeeded = 3,
    WQWEBSTATEK_Failed = 4,
    WQWEBSTATEK_Abandoned = 5, // released by its owner while queued or running
    WQWEBSTATEK_Freeable = 6,  // released and finished; freed by the next reap
};

// HTTP methods of web API requests.
enum wqwebmethodk : int32_t
{
    WQWEBMETHODK_Get = 0,
    WQWEBMETHODK_Post = 1,
    WQWEBMETHODK_Put = 2,
    WQWEBMETHODK_Delete = 3,
    WQWEBMETHODK_Patch = 4,
};

constexpr int kcWqwebGroup = 18;
constexpr int kcWqwebHeader = 4;

// The program's own failure codes of web API requests.
constexpr int32_t kerrWqwebNoPage = int32_t(0x8C000001);
constexpr int32_t kerrWqwebWrongState = int32_t(0x8C000002);

// One web API call: API group, method, path and body; the worker fills in its state, its
// failure and its response. The owner reads the response once the state is 3, and releases
// the request through the worker.
struct CWqwebRequest
{
    int32_t m_group = 0;
    int32_t m_method = WQWEBMETHODK_Get;
    int32_t m_state = WQWEBSTATEK_New;
    CStr m_strPath;
    CStr m_strContentType{"application/json; charset=utf-8"};
    int32_t m_error = -1;
    int32_t m_httpStatus = -1;
    int32_t m_retryAfter = -1; // seconds
    int32_t m_retriesLeft = 2;
    int32_t m_tag = 0;
    CWqwebPageReader m_response;
    CWqwebPageWriter m_body;
    CStr m_astrHeaderName[kcWqwebHeader];
    CStr m_astrHeaderValue[kcWqwebHeader];
    int32_t m_cHeader = 0;

    bool FEnded() const { return m_state != WQWEBSTATEK_Queued && m_state != WQWEBSTATEK_Running; }
};

// The API group's name; "nil" for -1 and "invalid" past the table.
const char *PszWqwebGroup(int32_t group);
const char *PszWqwebMethod(int32_t method);
