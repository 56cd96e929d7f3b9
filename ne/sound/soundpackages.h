#pragma once

struct SNamedInt;

// The downloaded-content sound package: its file name and value 0, set up before main.
// Read-only after start-up.
extern SNamedInt g_namedintSoundPackageDownloaded;
