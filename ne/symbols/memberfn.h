#pragma once

#include <cstdint>

// A reference to an accessor member function of the declaring class or one of
// its bases: a thunk that calls the member (virtual members through the
// object's own table) on the object's address plus m_dThis. Null m_pfn marks an
// empty slot. One thunk form serves the three slots:
// - getter: writes the value in native form at pvValue, returns null;
// - setter: reads the value in native form at pvValue, returns null;
// - resolver: returns the sub-object the member offset applies to (fWrite 1
//   for a write, 0 for a read); pvValue is unused.
using PfnSymbolMember = void *(*)(void *pvThis, void *pvValue, int32_t fWrite);
struct SMemberFn
{
    PfnSymbolMember m_pfn = nullptr;
    int32_t m_dThis = 0;

    bool FIsSet() const { return m_pfn != nullptr; }
    void *Call(void *pvObject, void *pvValue, int32_t fWrite) const
    {
        return m_pfn(static_cast<char *>(pvObject) + m_dThis, pvValue, fWrite);
    }
};
