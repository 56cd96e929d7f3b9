#pragma once

#include <cstdint>

class CBasic;
class CLo;
class CSpawnSet;
struct SSpawnInjectionData;

// An action a site definition or a spawn request runs on an object of a new set: add a script
// class to it or call a script member on it. 48 bytes in definition data.
struct SSpawnAction
{
    int64_t m_nameid = -1; // -1: the set's root object; else the object of that name
    int64_t m_keySub = -1; // -1: none; else the found object's sub-object for the key
    int32_t m_cid = 0;     // the target is of this class or a descendant
    const int64_t *m_atag = nullptr;
    int32_t m_ctag = 0; // every tag is present in one of the target's script environments
    const SSpawnInjectionData *m_phandler = nullptr; // the script side; null: the action does nothing
};
static_assert(sizeof(SSpawnAction) == 48);

// Runs each action with a handler on its target in the set (the set's first node scopes the
// search by name); actions without a target are skipped.
void RunSpawnActions(CSpawnSet *pset, const SSpawnAction *aaction, int caction, CBasic *pbasicContext);
