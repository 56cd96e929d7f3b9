#pragma once

#include <string>

// The Epic store service (service slot 18). The platform layer never creates it in this build,
// so its accessor yields null and every caller's Epic branch is skipped; the interface holds
// what those callers ask of it when it is present. Main thread.
namespace qv {

class IQvEpic
{
public:
    virtual ~IQvEpic() = default;
    // The service started (the store is available).
    virtual bool FIsInitialized() = 0;
    virtual bool FIsLoggedIn() = 0;
    // The logged-in user's access token; a secret, never logged.
    virtual std::string StrAccessToken() = 0;
};

} // namespace qv
