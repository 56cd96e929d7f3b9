#pragma once

class CStr;

// Where the telemetry sink files its uploads: the sink's title id, its ingest host, the
// per-game path and the full upload address. The four source texts are kept scrambled in the
// program and unscrambled at start-up. None of them is a secret.

constexpr int kcTelemetryFolderPart = 4;

// The four texts in record order: title id, ingest host, "/games/" + game id + "/telemetry",
// base address + the same path.
void BuildTelemetryFolderParts(CStr *astrOut);
