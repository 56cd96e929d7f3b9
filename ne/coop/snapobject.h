#pragma once

#include "ne/coop/clientvarsnapshot.h"

#include <cstdint>
#include <memory>
#include <vector>

class CLo;

// The replicated twin of one game object, entered in the session's object
// table under its id. So far the header fields the id lookups read
// and the machines' client-variable snapshots.
class CSnapObject
{
public:
    uint32_t m_id = 0xffffffffu;  // net object id: slot nibble and 28-bit serial
    uint8_t m_idMachineOwner = 0; // the machine that owns the object
    CLo *m_pGameObject = nullptr; // the bound game object; null until bound
    std::vector<std::unique_ptr<CClientVarSnapshot>> m_apcvsnap; // the machines' client variables
};
