#include "ne/file/fafatal.h"

#include <atomic>

namespace {

std::atomic<uint32_t> s_hrFaError{0};

} // namespace

void RecordFaError(uint32_t hr)
{
    uint32_t hrOld = s_hrFaError.load();
    while (hrOld != khrFaFatal && !s_hrFaError.compare_exchange_weak(hrOld, hr)) {
    }
}

uint32_t HrFaError()
{
    return s_hrFaError.load();
}
