#pragma once

#include "ne/online/tbpcimport.h"

#include <initializer_list>
#include <utility>

// Binds test fakes into the SDK's entry table as a loaded SDK, and unbinds them after.
class CTbPcFake
{
public:
    CTbPcFake(std::initializer_list<std::pair<int, void *>> aentry)
    {
        for (const auto &[iEntry, pfn] : aentry)
            BindTbPcEntry(iEntry, pfn);
        SetTbPcLoaded(true);
    }
    ~CTbPcFake()
    {
        ResetTbPcEntries();
        SetTbPcLoaded(false);
    }
    CTbPcFake(const CTbPcFake &) = delete;
    CTbPcFake &operator=(const CTbPcFake &) = delete;
};

template <typename Fn> void *PvEntry(Fn *pfn)
{
    return reinterpret_cast<void *>(pfn);
}
