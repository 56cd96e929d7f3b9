#pragma once

#include <string>

// The save-file service (service slot 33): the user's save folder and the queue of save writes.
// Main thread, except FHasPendingWrites and SetAcceptWrites, which take the service's lock.
namespace qv {

class IQvSave
{
public:
    virtual ~IQvSave() = default;
    // Builds the save folder and creates it; false when it cannot be made.
    virtual bool Init() = 0;
    // The folder as UTF-8 text; empty when none was built.
    virtual void GetSaveFolder(std::string *pOut) = 0;
    // False stops further writes from being queued.
    virtual void SetAcceptWrites(bool fAccept) = 0;
    virtual bool FAcceptsWrites() = 0;
    // At least one write is still queued.
    virtual bool FHasPendingWrites() = 0;
};

IQvSave *NewSave();

} // namespace qv
