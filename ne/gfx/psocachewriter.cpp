#include "ne/gfx/psocachewriter.h"

#include "ne/core/threadpresets.h"

namespace {

constexpr int kiPresetPsoCacheWrite = 34;

} // namespace

CPsoCacheWriter::CPsoCacheWriter()
{
    ConfigurePlatformThread(&m_thread, kiPresetPsoCacheWrite);
}
