#pragma once

#include "ne/core/hashname.h"
#include "ne/file/ramfilesys.h"

#include <cstdint>
#include <vector>

// RAM file records registered with the global file system for one test, each over bytes the
// test gives; unregistered, newest first, when the test's records go.
class CTestRamFiles
{
public:
    CTestRamFiles() = default;
    CTestRamFiles(const CTestRamFiles &) = delete;
    CTestRamFiles &operator=(const CTestRamFiles &) = delete;
    ~CTestRamFiles()
    {
        for (auto it = m_apdata.rbegin(); it != m_apdata.rend(); ++it) {
            g_ramfilesys.Unregister(*it);
            delete *it;
        }
    }

    SRamFileData *PRegister(const char *pszName, std::vector<uint8_t> ab)
    {
        m_aab.push_back(std::move(ab));
        auto *pdata = new SRamFileData;
        pdata->m_hashName = uint64_t(HashName(pszName));
        pdata->m_cb = int64_t(m_aab.back().size());
        pdata->m_pb = m_aab.back().data();
        g_ramfilesys.Register(pdata);
        m_apdata.push_back(pdata);
        return pdata;
    }
    // The bytes of the newest record.
    const std::vector<uint8_t> &BytesLast() const { return m_aab.back(); }

private:
    std::vector<std::vector<uint8_t>> m_aab; // each record's bytes; moving keeps their buffers
    std::vector<SRamFileData *> m_apdata;
};
