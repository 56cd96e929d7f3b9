#pragma once

#include <cstdint>

// The backend's log channel.
inline constexpr char kszChannelD3D[] = "D3D";

// How the backend reports a failing Direct3D call: one line on channel "D3D" with the call as
// written and its result code; the caller then carries on unless it cannot. Any thread.
void ReportD3DFailure(const char *pszCall, int32_t hr);
