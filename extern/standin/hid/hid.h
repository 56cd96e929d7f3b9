#pragma once

#include "extern/padlib/padhid.h"

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the system's HID stack: virtual devices that keep real state. A device has a
// path, attributes, capabilities, feature value capabilities, the feature reports it answers,
// a queue of input reports waiting to be read, and the output and feature reports written to
// it. None exist by default, so the pad library finds no pads; tests add and remove them.
// Any thread may call; one lock guards every device.
namespace hid {

using Report = std::vector<uint8_t>;

struct SDeviceDesc
{
    std::string path;
    uint16_t vendorId = 0, productId = 0, versionNumber = 0;
    PadHidCaps caps{};
    std::vector<PadHidValueCap> featureCaps;
    std::u16string containerId; // empty: none
};

// The stack itself, for PadHidInstall.
IPadHid *Api();

// A device appears at once; answers its id (never 0).
int AddDevice(const SDeviceDesc &desc);
// Unplugged: handles to it fail, a read waiting on it ends.
void RemoveDevice(int id);
// The feature report GetFeature answers for the id in report[0].
void SetFeatureReport(int id, const Report &report);
// Queues one input report; a read returns as many whole queued reports as fit its buffer.
void FeedInput(int id, const Report &report);
// Writes fail from now on (a wireless link that dropped) or succeed again.
void SetWritesFail(int id, bool fFail);
// Writes wait until released (a device still busy with an earlier report).
void SetWritesBlocked(int id, bool fBlocked);
std::vector<Report> Outputs(int id);
std::vector<Report> FeaturesSet(int id);
void ClearOutputs(int id);
// Waits until at least c output reports were written; false on time-out.
bool WaitOutputs(int id, size_t c, int msTimeout);
int OpenHandles(int id);
size_t PendingInput(int id);

void Reset(); // no devices

} // namespace hid
