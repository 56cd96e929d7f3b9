#include "ne/traverse/traversalref.h"

#include "ne/core/bitstream.h"

void STraversalRef::Write(CBitWriter &writer, const STraversalRef &ref)
{
    (void)ref;
    writer.WriteBits(1, 1); // empty edge
}
