#pragma once

#include <cstddef>

struct STaskGraphImage;

// Whether a linked image can be bound without reading outside it: counts within the index
// limits, every index and link range inside its table and the link pool, successors above their
// instance, node parent chains acyclic and at most five deep, and every pointer the manager
// follows present; with cbImage above 0, every record the manager reads through a pointer lies
// within the image's cbImage bytes. When not, a short reason goes into pchWhy.
bool FTaskGraphImageValid(const STaskGraphImage *pimage, size_t cbImage, char *pchWhy, int cchWhy);
