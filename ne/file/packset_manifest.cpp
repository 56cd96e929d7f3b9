#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/heap.h"
#include "ne/file/archivemgr.h"
#include "ne/file/famgr.h"
#include "ne/file/faop.h"
#include "ne/file/packset.h"

namespace {

constexpr int32_t kgrfOpenManifest = 256;

} // namespace

void CPackSet::LoadManifest(const char *pszName)
{
    if (m_stateManifest != kstateManifestIdle)
        SetManifestState(kstateManifestIdle);
    const CStr strPath = CArchiveMgr::BuildPath(kiRootPacks, pszName, ".packman", 0);
    const int32_t stat = g_famgr.OpenFile(&m_pfileManifest, false, strPath.Psz(), 0, kgrfFaPermRead, 0,
                                          kFaPriorityDefault, nullptr, nullptr);
    m_stateManifest = kstateManifestOpening;
    if (stat >= 2)
        SetManifestState(kstateManifestIdle);
}

void CPackSet::SetManifestState(uint8_t state)
{
    const uint8_t stateOld = m_stateManifest;
    if (state == stateOld)
        return;
    if (stateOld == kstateManifestReading && state == kstateManifestIdle && m_pfileManifest) {
        g_famgr.FCancelFile(m_pfileManifest, false);
        if (m_popManifest) {
            ReleaseUnderOwnerLock(m_popManifest);
            m_popManifest = nullptr;
        }
    }
    m_stateManifest = state;
    switch (state) {
    case kstateManifestReading: {
        const int64_t cb = m_pfileManifest ? g_famgr.FileSize(m_pfileManifest) : -1;
        if (!m_pbManifest && cb > 0) {
            m_pbManifest = static_cast<uint8_t *>(PvAllocAligned(uint64_t(cb), 16));
            m_cbManifest = cb;
            if (m_pbManifest) {
                g_famgr.Read(&m_popManifest, m_pfileManifest, false, uint64_t(cb), m_pbManifest, nullptr, 0,
                             0);
                break;
            }
        }
        SetManifestState(kstateManifestIdle);
        break;
    }
    case kstateManifestClosing:
        g_famgr.CloseFile(m_pfileManifest, false);
        break;
    case kstateManifestParsing:
        SetManifest(PPackManifestParse(m_pbManifest, uint64_t(m_cbManifest)));
        SetManifestState(kstateManifestIdle);
        break;
    case kstateManifestIdle:
        if (m_popManifest) {
            ReleaseUnderOwnerLock(m_popManifest);
            m_popManifest = nullptr;
        }
        if (m_pfileManifest) {
            g_famgr.CloseFile(m_pfileManifest, false);
            ReleaseUnderOwnerLock(m_pfileManifest);
            m_pfileManifest = nullptr;
        }
        MemFree(m_pbManifest);
        m_pbManifest = nullptr;
        m_cbManifest = 0;
        break;
    default:
        break;
    }
}

uint8_t CPackSet::PollManifest()
{
    for (;;) {
        const uint8_t state = m_stateManifest;
        switch (state) {
        case kstateManifestOpening: {
            const int32_t stat = g_famgr.FileStatus(m_pfileManifest, false);
            if (stat == FASTK_Pending)
                return state;
            if (stat != FASTK_Ok)
                qv::LogChannel("QvStorage", "Pack manifest could not be opened (%d)\n", stat);
            SetManifestState(stat == FASTK_Ok ? kstateManifestReading : kstateManifestIdle);
            break;
        }
        case kstateManifestReading: {
            if (!m_popManifest) {
                SetManifestState(kstateManifestIdle);
                break;
            }
            const int32_t stat = g_famgr.OpStatus(m_popManifest, false);
            if (stat == FASTK_Pending)
                return state;
            ReleaseUnderOwnerLock(m_popManifest);
            m_popManifest = nullptr;
            if (stat != FASTK_Ok)
                qv::LogChannel("QvStorage", "Pack manifest could not be read (%d)\n", stat);
            SetManifestState(stat == FASTK_Ok ? kstateManifestClosing : kstateManifestIdle);
            break;
        }
        case kstateManifestClosing:
            if (g_famgr.CloseFile(m_pfileManifest, false))
                return state;
            ReleaseUnderOwnerLock(m_pfileManifest);
            m_pfileManifest = nullptr;
            SetManifestState(kstateManifestParsing);
            break;
        default:
            return state;
        }
    }
}
