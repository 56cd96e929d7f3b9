#pragma once

#include "ne/core/ary.h"
#include "ne/core/str.h"

#include <cstdint>

// A named set of text languages the title reports to the online services.
struct SLanguageGroup
{
    CStr m_strName;
    int32_t m_nValue;              // 1 for the default group
    uint32_t m_grfLanguage;        // every language of the group
    uint32_t m_grfLanguageOwnFont; // those of them that do not use the Latin fallback font
};

// What the online services and telemetry report about the title: its store identity, versions,
// languages, build and console. Filled before main from the title's fixed texts; main thread
// afterwards, no lock.
struct STitleInfo
{
    STitleInfo();

    CStr m_strContentId; // a counted copy of the store content identifier
    CStr m_strProduct;
    CStr m_strVersion;
    CStr m_strVersionApp;
    int32_t m_nExtra1 = 0; // static values no code reads yet
    SLanguageGroup m_langgroupDefault;
    CStr m_strBuildId;
    int32_t m_nExtra2 = -1;
    uint8_t m_fExtra = 0;
    CStr m_strConsoleName;
    CAry<uint32_t> m_aryExtra1{MEMK_Network};
    CAry<uint32_t> m_aryExtra2{MEMK_Network};
    CAry<uint32_t> m_aryExtra3{MEMK_Network};
    int32_t m_cExtra1 = 5;
    int32_t m_cExtra2 = 5;
    int32_t m_idExtra1 = -1;
    int32_t m_idExtra2 = -1;
};

// The default group "Default (All)": all shipped text languages.
SLanguageGroup LanguageGroupDefault();

extern STitleInfo g_titleinfo;
