#pragma once

class CBasic;
struct CArena;
struct SLoadable;
struct SSpawnContext;

// The initialisation an object created through a class reference runs
// second, with the definition it was made from, its owner and its arena.
class IClassRefInit
{
public:
    virtual void InitFromClassRef(const SLoadable *pdef, void *pvOwner, CArena *parena) = 0;

protected:
    ~IClassRefInit() = default;
};

// Creates the world object that a definition describes, through the factory
// of the class linked to the definition's class.
struct SClassRef
{
    // The factory gets the spawn context's arena (null: the default heap).
    // Null when the definition's class has no linked class with a factory.
    static void *PCreate(const SLoadable *pdef, const SSpawnContext *pctx);
    static void *PvAllocLinked(const SLoadable *pdef, CArena *parena);
    // Creates from the arena, then lets the new object initialise itself
    // (when its class answers IClassRefInit) with the definition, the owner
    // and the arena. Null, with nothing initialised, when the creation fails.
    static CBasic *PCreateAndInit(const SLoadable *pdef, void *pvOwner, CArena *parena);
};
