#include "ne/file/installprogress.h"

#include "ne/core/staticlock.h"
#include "ne/core/threadpresets.h"

namespace {

constexpr int kiPresetCvpPelagon = 11;

CStaticLock s_lockInstallProgress;

} // namespace

CInstallProgress g_installprogress;

CInstallProgress::CInstallProgress()
{
    ConfigurePlatformThread(&m_thread, kiPresetCvpPelagon);
}

CStaticLock *PInstallProgressLock()
{
    return &s_lockInstallProgress;
}
