#pragma once

#include <cstdint>

// A damage record on its way through the damage arbiter. So far the one
// thing the object model does to it: cancel it. Main thread.
class CDamageRec
{
public:
    void Cancel() { m_fCancelled = 1; }
    bool FCancelled() const { return m_fCancelled != 0; }

    uint8_t m_fCancelled = 0;
};
