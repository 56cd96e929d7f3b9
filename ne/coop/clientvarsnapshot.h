#pragma once

#include "ne/script/variant.h"

#include <cstdint>
#include <vector>

class CLo;
class CSnapObject;

// One machine's values of the client variables of one replicated object, by
// client-variable index. A change is handed to the object's notification;
// sending the values over the session lands with the session's messages.
// Main thread.
class CClientVarSnapshot
{
public:
    explicit CClientVarSnapshot(uint8_t idMachine) : m_idMachine(idMachine) {}

    // The value at i; null beyond the values set.
    const CVariant *PValue(int i) const;
    // Stores the value at i; on a change the object is told.
    void SetClientVar(CLo *plo, int i, const CVariant &var);

    uint8_t m_idMachine;
    std::vector<CVariant> m_avar;
};

// The object's client-variable snapshot for a machine, or null.
CClientVarSnapshot *PClientVarSnapshot(const CSnapObject *psnapobj, uint8_t idMachine);
// The same, made on first need.
CClientVarSnapshot *PClientVarSnapshotEnsure(CSnapObject *psnapobj, uint8_t idMachine);
