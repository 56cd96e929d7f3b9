#pragma once

// Construction priority of the early group of globals: the objects that every source file's
// own initialisers may use (the signal hub, the pack-request pools and the other named slot
// heaps) are built before any of them and destroyed after them. Lower runs first; the runtime
// keeps values up to 100 for itself.
#define QM_INIT_EARLY [[gnu::init_priority(1000)]]
