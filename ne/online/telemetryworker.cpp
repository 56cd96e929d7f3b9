#include "ne/online/telemetryworker.h"

#include "ne/core/threadpresets.h"

namespace {

constexpr int kiPresetTnw = 31;

} // namespace

CTelemetryWorker g_telemetryworker;

CTelemetryWorker::CTelemetryWorker()
{
    ConfigurePlatformThread(&m_thread, kiPresetTnw);
}
