#pragma once

#include "ne/core/hashmap.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/variant.h"
#include "ne/symbols/symbolaccess.h"

#include <cstdint>

constexpr int32_t kcidBlackboard = 694;
constexpr int32_t kcidStepBlackboard = 695;
constexpr int32_t kcidConversationBlackboard = 696;
constexpr int32_t kcidDamageResultBlackboard = 697;
constexpr int32_t kcidBlackboardLast = kcidDamageResultBlackboard;

class CBlackboard;
struct SBuiltinSymbol;
struct SBlackboardPredicateList;
struct SBlackboardStamp;

// How compiled predicates may read one blackboard variable without a name lookup.
constexpr uint32_t kgrfSlotValue = 0x2;     // read in place, at m_ib in the blackboard object
constexpr uint32_t kgrfSlotPointer = 0x4;   // read through the slot record's access (getter or resolver)
constexpr uint32_t kgrfSlotAnyType = 0x20;  // holds a value of any type
constexpr uint32_t kgrfSlotExcluded = 0x100; // never bound

// One variable of a blackboard class as predicate binding sees it. Bound predicate nodes
// hold the member offset of a value slot, or the address of a pointer slot's record.
struct SBlackboardSlot
{
    uint32_t m_grf = 0;
    int32_t m_type = 0; // splice type code
    int32_t m_ib = -1;  // value slots: offset in the blackboard object
    SSymbolBinding m_bind; // pointer slots: how the value is read
    const SBuiltinSymbol *m_psym = nullptr;

    // The slot of a readable variable record: in place when its member lies at a fixed
    // offset of the blackboard itself, else through its getter or resolver when it has
    // one; neither (flags 0) when our layouts do not place it yet.
    static SBlackboardSlot FromSymbol(const SBuiltinSymbol *psym);
    // Reads a pointer slot's value in native form; zero when it cannot be read.
    void Read(const CBlackboard &bb, void *pvValue) const;
};

// The variables of one blackboard class: its built-in symbol records that are
// blackboard variables and readable, by name hash, each with its slot record. The map
// compares the whole 64-bit hash (the fold only picks the bucket), so two names whose
// folds collide stay two variables. Read-only once built: any thread may look up.
struct SBlackboardTypeInfo
{
    CHashMap m_mpvar; // name hash -> const SBlackboardSlot * (owned by whoever added it)

    // The slot must outlive the map; an existing name is kept.
    void Add(uint64_t hash, const SBlackboardSlot *pslot);
    const SBlackboardSlot *PslotFind(uint64_t hash) const;
    const SBuiltinSymbol *PsymFind(uint64_t hash) const;
    int C() const { return m_mpvar.C(); }
};

// The blackboard a value leads a key path into: a blackboard itself, or the blackboard of a
// character or a conversation; null for any other value.
CBlackboard *PBlackboardFromVariant(const CVariant &var);

// A store of facts about one owner: typed values under 64-bit name hashes, stored ones in
// its table and the built-in ones of its class (its symbols' variables) in its fields and
// getters. Counted; main thread.
class CBlackboard : public CBasic
{
public:
    // One fact handed to ValuesMerge.
    struct SFactPair
    {
        uint64_t key;
        CVariant value;
    };

    // The owner is held weakly; null for the world blackboard and generic ones.
    explicit CBlackboard(CBasic *pOwner = nullptr);
    ~CBlackboard() override;
    QM_CLASS_IDENTITY(kcidBlackboard)

    // Adds the facts that are not stored yet; a stored fact is never overwritten, and a
    // void value is not stored.
    void ValuesMerge(const SFactPair *apair, int cpair);
    // A copy of the fact at the end of the key path: the stored fact, else the built-in
    // fact's field or getter, else the fallback; a longer path reads on the blackboard its
    // leading keys lead to, and gives the fallback when they lead to none.
    CVariant ValueGet(int ckey, const uint64_t *akey, const CVariant &varFallback) const;
    // The stored fact of one key, or null.
    const CVariant *PFactFind(uint64_t key) const;
    // Stores a fact under a one-key path: a stored fact is replaced only by a value of its
    // type; a declared (built-in) fact is not stored here but written to its field when
    // scripts may write it; any other key is added. A longer path stores on the blackboard
    // its leading keys lead to, and changes nothing when they lead to none.
    void ValueSet(int ckey, const uint64_t *akey, const CVariant &var);
    // Adds (or takes) one to the int fact at the end of the key path, stored or built in;
    // a fact of another type, or none, is left alone and nothing is created.
    void IntIncrement(int ckey, const uint64_t *akey) { IntAdd(ckey, akey, 1); }
    void IntDecrement(int ckey, const uint64_t *akey) { IntAdd(ckey, akey, -1); }
    // The blackboard the leading keys of a path lead to: each key's value must be a
    // blackboard, a character or a conversation; null when one is not.
    const CBlackboard *PBlackboardAtPathEnd(int ckey, const uint64_t *akey) const;
    // Stores a copy of every stored fact of the source, replacing a fact of the same key
    // whatever its type: the blackboard then answers as the source does for those keys.
    void CopyFactsFrom(const CBlackboard &bbSrc);
    // Points an object field of a blackboard at pbasic (null clears it), dropping the object
    // it held; the field is weak or counted as the object's class holds references.
    static void ObjectFactSet(CBasic **ppFact, CBasic *pbasic);
    // Whether the key is a built-in fact that blackboard class cid declares.
    static bool FDeclaresFact(int32_t cid, uint64_t key);

    // True when the list is empty or its root node answers true (undecided is false).
    bool FPredicatesEvaluate(const SBlackboardPredicateList *plist, const SBlackboardStamp &stamp) const;

    int CFact() const { return m_cFact; }

    // The world facts every blackboard answers, as the frame's start left them.
    int32_t TimeOfDayPeriod() const;
    bool FIsDay() const;
    bool FIsNight() const;
    int32_t SinglePlayerDifficulty() const;
    bool FSagewindMode() const;
    bool FCombatAllowed() const;
    bool FNewGamePlusActive() const;

    // The variables of blackboard class cid (CBlackboard and the three below
    // it, ids 694 to 697); an empty map for any other class. The four maps are
    // built together, once, on the first call from any thread.
    static const SBlackboardTypeInfo *PTypeInfoGet(int32_t cid);

    CBasic *m_pOwner = nullptr; // weak

private:
    struct SNode
    {
        uint64_t key;
        CVariant value;
        int32_t hashFolded;
        SNode *pNext;
    };
    static constexpr int s_cBucket = 16;

    static int32_t HashFolded(uint64_t key) { return int32_t(uint32_t((key >> 32) ^ key)); }
    static int IBucket(int32_t hashFolded) { return int(uint32_t(hashFolded) % s_cBucket); }

    SNode *PNodeFind(uint64_t key) const;
    void IntAdd(int ckey, const uint64_t *akey, int32_t d);

    SNode *m_apnodeBucket[s_cBucket] = {};
    int m_cFact = 0;
};
