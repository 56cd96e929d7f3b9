#pragma once

#include "ne/object/lodata.h"
#include "ne/object/so.h"
#include "ne/object/sodata.h"
#include "ne/reflect/classfactory.h"
#include "ne/world/proxyfile.h"
#include "ne/world/spawnset.h"
#include "ne/world/worldmgr.h"

#include <gtest/gtest.h>
#include <vector>

// Spawns world objects from factory-made definitions and destroys the top
// ones (with everything attached) at the end of the test.
struct SWorldObjectsFixture : ::testing::Test
{
    ~SWorldObjectsFixture() override
    {
        DestroyAll();
        for (SLoData *pdata : m_apdata)
            SLoData::Release(pdata);
    }

    // Destroys the top objects with everything attached and lets them go.
    void DestroyAll()
    {
        for (CLo *plo : m_aploTop)
            CLo::Destroy(plo);
        m_aploTop.clear();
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

    // A solid object whose definition carries the shape set, placed at pos.
    CSo *PSpawnBody(const SPhysSetData *pdef, const SVec4 &pos, CLo *ploParent = nullptr)
    {
        SSoData *pdata = static_cast<SSoData *>(PvCreateClassInstance(kcidSoData, nullptr));
        pdata->m_pphyssetdef = pdef;
        SLoData::AddRef(pdata);
        m_apdata.push_back(pdata);
        CSo *pso = static_cast<CSo *>(PLoSpawnComplete(pdata, nullptr, ploParent, nullptr));
        if (!ploParent)
            m_aploTop.push_back(pso);
        pso->SetPosWorld(pos);
        return pso;
    }

    std::vector<CLo *> m_aploTop;
    std::vector<SLoData *> m_apdata; // counted definitions the test made
};

// World objects under proxy-file nodes of one spawn set; the fixture holds
// one reference on each node and on the set.
struct SProxyWorldFixture : SWorldObjectsFixture
{
    SProxyWorldFixture() { m_pspawnset->AddRef(); }
    ~SProxyWorldFixture() override
    {
        DestroyAll();
        for (auto it = m_approxy.rbegin(); it != m_approxy.rend(); ++it)
            ReleaseCounted(*it);
        CSpawnSet::Release(m_pspawnset);
    }

    // A node of the set, named and owned as given.
    CProxyFile *PNode(uint64_t nameid, CSpawnable *pspawnOwner, uint8_t grf = kfProxyNamed)
    {
        CProxyFile *pproxy = static_cast<CProxyFile *>(PvCreateClassInstance(kcidProxyFile, nullptr));
        ++pproxy->refcount;
        pproxy->SetOwner(pspawnOwner);
        pproxy->m_grfNode = grf;
        pproxy->SetNameId(nameid);
        pproxy->SetSpawnSet(m_pspawnset, int16_t(m_approxy.size()));
        m_approxy.push_back(pproxy);
        return pproxy;
    }

    CSpawnSet *m_pspawnset = new CSpawnSet;
    std::vector<CProxyFile *> m_approxy;
};

// World objects spawned from free-standing definitions that bind a script class (or none); the
// fixture destroys the top objects and lets the definitions and bindings go at the end.
struct SScriptedObjectsFixture : ::testing::Test
{
    ~SScriptedObjectsFixture() override
    {
        for (CLo *plo : m_aplo)
            CLo::Destroy(plo);
        g_worldmgr.ReleaseDestroyedObjects();
        for (SLoData *pdata : m_apdata)
            SLoData::Release(pdata);
        for (SScriptBinding *pbinding : m_abinding)
            delete pbinding;
    }

    // A definition of class cidData named nameid, bound to pclass.
    SLoData *PScriptedData(int32_t cidData, uint64_t nameid, const SpliceClass *pclass)
    {
        SLoData *pdata = static_cast<SLoData *>(PvCreateClassInstance(cidData, nullptr));
        pdata->m_nameid = nameid;
        m_abinding.push_back(new SScriptBinding{pclass, nullptr});
        pdata->m_pbinding = pclass ? m_abinding.back() : nullptr;
        SLoData::AddRef(pdata);
        m_apdata.push_back(pdata);
        return pdata;
    }

    CLo *PSpawnScripted(int32_t cidData, uint64_t nameid, CLo *ploParent, const SpliceClass *pclass)
    {
        CLo *plo = PLoSpawnComplete(PScriptedData(cidData, nameid, pclass), nullptr, ploParent, nullptr);
        if (!ploParent)
            m_aplo.push_back(plo);
        return plo;
    }

    std::vector<CLo *> m_aplo; // the top objects
    std::vector<SLoData *> m_apdata;
    std::vector<SScriptBinding *> m_abinding;
};
