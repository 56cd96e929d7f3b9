#pragma once

class CBitWriter;

// A complete traversal target: site, position on it, kind, side, time and
// move data. Until objects carry traversal sites no reference can name one,
// so every reference is the empty one.
struct STraversalRef
{
    // The edge form first: an empty edge is a single 1 bit and ends it.
    static void Write(CBitWriter &writer, const STraversalRef &ref);
};
