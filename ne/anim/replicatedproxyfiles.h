#pragma once

// The proxy files that replicated characters were built from, keyed by the file's address. A
// file leaves the table when its data unloads, so that no later file loaded at the same address
// is taken for it. Main thread.
class ReplicatedProxyFileTable
{
public:
    static void Add(const void *pvProxyFile);
    // Nothing happens for a file the table does not hold.
    static void Remove(const void *pvProxyFile);
    static bool FContains(const void *pvProxyFile);
};
