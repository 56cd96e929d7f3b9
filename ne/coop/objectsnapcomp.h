#pragma once

#include "ne/coop/snapshotcomp.h"

#include <cstdint>

class CLo;

constexpr int kcomptypePackDepend = 31;

// The base of the components that tie their replicated object to an authority record: the
// record's key and the component's place among the record's dependents. Main thread.
class CPackDependSnapshotComp : public CSnapshotComp
{
public:
    CPackDependSnapshotComp(CSnapObject *psnapobj, int type, int width, uint32_t grf)
        : CSnapshotComp(psnapobj, type, width, grf)
    {
    }

    int32_t m_iDependent = -1;      // index in the record's dependents; -1 while not listed
    uint32_t m_idRecord = ~0u;      // record key: object id
    int16_t m_iSubRecord = -1;      // record key: sub index
    int16_t m_kind = -1;            // the game object's replication kind (0..2 on the wire)
};

// Type 1: which game object a replicated object stands for, named by its group (a pack's
// static group by the pack's static id, a spawned group by its anchor's net id) and its
// member number there.
class CObjectSnapshotComp final : public CPackDependSnapshotComp
{
public:
    explicit CObjectSnapshotComp(CSnapObject *psnapobj);

    // Fills the record key, kind and member number from the game object and binds the two.
    static void InitFromGameObject(CObjectSnapshotComp *pcomp, CLo *plo);

    // Kind (2), record object id (32), record sub index + 1 (15), member number (17).
    void Read(CBitReader &reader, const SDirtyBlock &block) override;
    void Write(CBitWriter &writer, const SDirtyBlock &block) override;
    const char *PszName() const override { return "CObjectSnapshotComp"; }

    int32_t m_iMember = 0; // 17 bits on the wire
};

// The id a static object of pack index iPack has at member number iMember; with member
// number 0xffff it is the pack's own static id.
uint32_t StaticObjectNetId(int iPack, int iMember);
