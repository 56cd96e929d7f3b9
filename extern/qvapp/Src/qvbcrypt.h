#pragma once

#include <cstddef>
#include <string>

// The hashing service (service slot 13, created second): the SHA-256 digest of a byte string as
// Base64 text. One hash object serves every call and no lock is taken: calls must not overlap.
namespace qv {

class IQvBCrypt
{
public:
    virtual ~IQvBCrypt() = default;
    // The standard Base64 form of the digest (44 characters); empty on failure, with a log line.
    virtual void HashToBase64(std::string *pOut, const void *pvData, size_t cb) = 0;
};

IQvBCrypt *NewBCrypt();

} // namespace qv
