#pragma once

#include "ne/core/listcursor.h"
#include "ne/reflect/loadable.h"

#include <cstdint>

struct SpliceClass;
using PfnSpliceSpawn = void (*)(class CBasic *pobj, class CBasic *pbasicOwner);

// The script side of a definition; either word may be null.
struct SScriptBinding
{
    const SpliceClass *m_pclass = nullptr;
    PfnSpliceSpawn m_pfnSpawn = nullptr;
};

// The definition of an engine object (data class 712 and its descendants).
// So far its header: the name, the links of the world's definition list of
// its class and the slot pair that Deactivate resets. Main thread.
struct SLoData : SLoadable
{
    uint64_t m_nameid = ~0ull;      // HashName of the object's name; -1 unnamed
    SLoData *m_pdataNext = nullptr; // the world's definition list of this class id
    SLoData *m_pdataPrev = nullptr;
    void *m_pvSlot = nullptr;       // reset by Deactivate
    int16_t m_iSlot = -1;           // reset by Deactivate
    int8_t m_bReplicationMode = -1; // -1 local only; else the mode an object starts with
    int8_t m_bWorldState = -1;      // -1 none; else the world state its objects exist in
    int32_t m_nReserved = -1;
    SScriptBinding *m_pbinding = nullptr; // not owned

    // Count + 1. Null is ignored.
    static void AddRef(SLoadable *pload);
    // Count - 1; at 0 an instance that no pack owns is freed through its
    // class's destroy function. Null is ignored.
    static void Release(SLoadable *pload);

    // The default Unlink and Deactivate hooks of the definitions.
    static void UnlinkDefinition(SLoadable *pload);
    static void ResetDefinitionSlot(SLoadable *pload);
};

// The world's list of loaded definitions of one class id (the world
// manager holds one per class id).
struct SDefinitionList
{
    SLoData *m_pdataFirst = nullptr;
    SLoData *m_pdataLast = nullptr;
};

// A definition's kind: the kind of the pack that holds it; -1 for one made at run time (or
// null).
int32_t DefinitionKind(const SLoData *pdata);

struct SDefinitionNode
{
    // Appends the definition at the tail of its class's list in the world.
    static void LinkIntoTypeList(SLoData *pdata);
    // Takes it out of that list and clears both links; a running walk that
    // stands on it moves on to its neighbour. A definition in no list is left
    // alone.
    static void Unlink(SLoData *pdata);

    // The running walks over definition lists: a pack that unloads while a
    // walk is inside one of its definitions must not strand the walk.
    static inline CListCursorChain s_curchain;

    // A forward walk over one definition list that survives the unlinking of
    // any of its definitions, the one it just gave included. Walks nest.
    class CIter
    {
    public:
        explicit CIter(SDefinitionList *plist) { s_curchain.Push(&m_cur, &plist->m_pdataFirst, false); }
        CIter(const CIter &) = delete;
        CIter &operator=(const CIter &) = delete;
        ~CIter() { s_curchain.Pop(&m_cur); }
        // The next definition, or null at the end.
        SLoData *PNext()
        {
            SLoData *pdata = PCursorNext<SLoData>(m_cur);
            if (pdata)
                m_cur.pvWord = &pdata->m_pdataNext;
            return pdata;
        }

    private:
        SListCursor m_cur;
    };
};
