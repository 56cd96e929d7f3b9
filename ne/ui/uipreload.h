#pragma once

#include <cstdint>
#include <vector>

// The UI's preload set: texture name hashes the UI keeps ready for its screens. Main thread.
// Adds the hash unless the set already holds it.
void UiPreloadAddHash(uint64_t hash);
// The hashes in the order they were first added.
const std::vector<uint64_t> &UiPreloadHashes();
