#pragma once

// The module prefetch service (service slot 31): keeps the code of chosen loaded modules
// resident. A background thread of idle priority asks the system, about once a second, to read
// ahead the whole image of every named module, at most 1 MiB per request. The service table
// has no accessor for it. Start and Stop belong to the main thread; the worker owns the
// prefetched-bytes counter until Stop has joined it.
namespace qv {

class IQvModulePrefetch
{
public:
    // Stops the worker, then frees the names.
    virtual ~IQvModulePrefetch() = default;
    // Only the first call acts; an empty list leaves the service idle. Names are base file
    // names, compared ignoring case.
    virtual void Start(const char *const *apszName, int cName) = 0;
    virtual void Stop() = 0;
};

IQvModulePrefetch *NewModulePrefetch();

} // namespace qv
