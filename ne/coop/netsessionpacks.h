#pragma once

class CPack;

// What the pack system tells the session layer, which names packs on the wire by their manifest
// ordinal: the public state of every pack that has one. Main thread.

// After every pack step.
void ReportPackState(const CPack *ppack);
// For every pack when a manifest is set.
void ReportManifestInstalled(const CPack *ppack);
