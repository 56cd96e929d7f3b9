#pragma once

struct CArena;
struct SLoadable;
struct SSpawnContext;

// Creates the world object that a definition describes, through the factory
// of the class linked to the definition's class.
struct SClassRef
{
    // The factory gets the spawn context's arena (null: the default heap).
    // Null when the definition's class has no linked class with a factory.
    static void *PCreate(const SLoadable *pdef, const SSpawnContext *pctx);
    static void *PvAllocLinked(const SLoadable *pdef, CArena *parena);
};
