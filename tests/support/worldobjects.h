#pragma once

#include "ne/object/lodata.h"
#include "ne/object/so.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>

#include <vector>

constexpr int32_t kcidSoData = kcidSo + kcidDataOffset;

// Spawns world objects from factory-made definitions and destroys the top
// ones (with everything attached) at the end of the test.
struct SWorldObjectsFixture : ::testing::Test
{
    ~SWorldObjectsFixture() override
    {
        for (CLo *plo : m_aploTop)
            CLo::Destroy(plo);
        g_worldmgr.ReleaseDestroyedObjects();
    }

    // An object of the class that definition class cidData names.
    CLo *PSpawn(int32_t cidData, uint64_t nameid, CLo *ploParent = nullptr, CSpawnable *pspawnOwner = nullptr)
    {
        SLoData *pdata = static_cast<SLoData *>(PvCreateClassInstance(cidData, nullptr));
        pdata->m_nameid = nameid;
        CLo *plo = PLoSpawnComplete(pdata, pspawnOwner, ploParent, nullptr);
        if (!ploParent)
            m_aploTop.push_back(plo);
        return plo;
    }

    std::vector<CLo *> m_aploTop;
};
