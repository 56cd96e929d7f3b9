#pragma once

#include "ne/core/stream.h"

#include <string>

// Output stream that collects everything written, for comparing text.
class CStringOutStream final : public COutStream
{
public:
    CStringOutStream() : COutStream(kfStreamLittleEndian) {}

    int32_t Position() override { return int32_t(m_str.size()); }
    void Append(int32_t cb, const void *pv) override
    {
        m_str.append(static_cast<const char *>(pv), size_t(cb));
    }

    std::string m_str;
};
