#pragma once

class CLo;
struct SLoList;

// The counted lists that hold every spawned object: an object's children, a pack's objects
// attached to nothing, and the world's top-level objects. They run through the objects' sibling
// links; the list holds one reference on each element. Unlinking moves running walks of the
// sibling links off the element first. Main thread.
class CLoChildList
{
public:
    // Links plo after the tail and counts it.
    static void Append(SLoList *plist, CLo *plo);
    // Links plo after ploAfter (at the head when it is null) and counts it.
    static void InsertAfter(SLoList *plist, CLo *plo, CLo *ploAfter);
    // Unlinks plo; the list's reference passes to the caller.
    static void Unlink(SLoList *plist, CLo *plo);
    // Unlinks plo and releases the list's reference (the object dies at zero).
    static void Remove(SLoList *plist, CLo *plo);
    // Unlinks every element without touching the counts: the teardown of the list's owner.
    static void Clear(SLoList *plist);
};
