#pragma once

#include <cstdint>

// One parameter of a call's signature: 24 bytes, the type at byte 16.
struct SSpliceParam
{
    int64_t m_hashType; // layout or prototype name hash for a list of Struct or a Proc; else -1
    uint64_t m_hash;    // name hash of the parameter
    int32_t m_splicetype;
};
static_assert(sizeof(SSpliceParam) == 24);

// A call's argument signature, shared by natives, built-in methods and script calls:
// parameters from the required count on are optional.
struct SSpliceSignature
{
    int32_t m_cParam;
    int32_t m_cParamRequired; // leading parameters a call must supply
    const SSpliceParam *m_aParam;
};
