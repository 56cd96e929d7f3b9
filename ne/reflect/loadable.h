#pragma once

#include <cstdint>

class CPack;

// Base of every data record that packs carry; no virtual table, so each
// instance stores its class id.
struct SLoadable
{
    CPack *m_ppackOwner = nullptr; // null for an instance made at run time
    uint64_t m_qwReserved = 0;
    int32_t m_cid = -1; // set by the factory
    int32_t m_cRef = 0;
};
