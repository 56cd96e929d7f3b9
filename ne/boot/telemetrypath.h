#pragma once

class CStr;

// Where the telemetry sink files its uploads. The texts it needs are kept scrambled in the
// program and unscrambled at start-up; the signing secret is not among them.

constexpr int kcTelemetryPathPart = 4;

// The four texts in the sink's order: key id, signing secret, signed resource ("/games/" + game
// id + "/telemetry") and upload address (base address + the same path). The signing secret stays
// empty: a secret does not belong in the program, and uploads are not signed until one is
// configured.
void BuildTelemetryPathParts(CStr *astrOut);
