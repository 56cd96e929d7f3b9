#include "ne/script/materialise.h"

#include "ne/core/frameclock.h"
#include "ne/core/str.h"
#include "ne/script/splicelist.h"
#include "ne/script/splicestruct.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

template <class T> T ReadWord(const void *pv)
{
    T t;
    memcpy(&t, pv, sizeof(t));
    return t;
}

template <class T> void WriteWord(void *pv, T t)
{
    memcpy(pv, &t, sizeof(t));
}

} // namespace

int32_t SysTimeFromCode(int32_t code)
{
    switch (code) {
    case kSysTimeCodeGameNow:
        return g_frameclock.m_aclk[CLOCKK_Game].m_tick;
    case kSysTimeCodeMin:
        return INT32_MIN;
    case kSysTimeCodeMax:
        return INT32_MAX;
    case kSysTimeCodeUnslowedNow:
        return g_frameclock.m_aclk[CLOCKK_Unslowed].m_tick;
    case kSysTimeCodeFrameNow:
        return g_frameclock.m_aclk[CLOCKK_Frame].m_tick;
    default:
        return TICK_NEVER;
    }
}

void MaterialiseValue(void *pv, vark vk, CSpliceEnv *penv)
{
    switch (vk) {
    case kVarkSysTime:
        WriteWord(pv, SysTimeFromCode(ReadWord<int32_t>(pv)));
        break;
    case kVarkProc:
        static_cast<CSpliceEnv **>(pv)[kiwSpliceProcEnv] = penv;
        break;
    case kVarkStruct: {
        const auto *pconst = ReadWord<const SSpliceConstStruct *>(pv);
        CSpliceStruct *pstruct = nullptr;
        if (pconst) {
            pstruct = CSpliceStruct::CSpliceStructFrom(pconst->pkinds, pconst->pvData,
                                                       CSpliceStruct::kModeConstant);
            if (pstruct)
                pstruct->Retain();
        }
        WriteWord(pv, pstruct);
        break;
    }
    case kVarkList: {
        const auto *pconst = ReadWord<const SSpliceConstList *>(pv);
        CSpliceList *plist = pconst ? PSpliceListNew(int(pconst->c), pconst->pvData, vark(pconst->kind),
                                                     CSpliceList::kModeConstant)
                                    : PSpliceListNewOfKind(kVarkVoid);
        if (plist)
            plist->Retain();
        WriteWord(pv, plist);
        break;
    }
    case kVarkString:
        new (pv) CStr();
        break;
    default:
        break;
    }
}
