#pragma once

#include <cstdint>
#include <string>

// An object whose int member lives in a part that its resolver hands out, and which remembers
// whether the resolver was asked for a write.
struct SResolvedPart
{
    int32_t nPad = 0;
    int32_t n = 5;
};

struct SResolvingObject
{
    void *PvPart(int32_t fWrite)
    {
        fLastWrite = fWrite;
        ++cResolve;
        return fNoPart ? nullptr : &part;
    }

    uint64_t qwHeader = 0;
    SResolvedPart part;
    bool fNoPart = false; // the resolver answers null: the part is absent
    int32_t fLastWrite = -1;
    int32_t cResolve = 0;
};

// The operands after the word of member access op (14 store, 16 load) of SResolvedPart::n
// through SResolvingObject's resolver, as the pack link writes them from the member's symbol
// record, in assembler text: W, then the resolver delegate at the next 8-aligned place. Empty
// when the link refused the access.
std::string StrLinkedResolvedMemberTail(uint8_t op);
