// The pack link's half of the linked member tests: it binds the access from a symbol record
// of the test's own, as the link binds one found in the class tables.

#include "tests/ne/script/splicelinkedmember.h"

#include "ne/file/pack.h"
#include "ne/file/packlink.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolthunk.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>

std::string StrLinkedResolvedMemberTail(uint8_t op)
{
    SBuiltinSymbol sym = {};
    sym.m_hash = 0x5157;
    sym.m_hashType = -1;
    sym.m_symf = SYMF_GetMember | SYMF_SetMember | SYMF_Resolve;
    sym.m_splicetype = kSpliceTypeInt;
    sym.m_ibMember = int32_t(offsetof(SResolvedPart, n));
    sym.m_mfnResolve = SymbolThunk::Resolver<&SResolvingObject::PvPart>();

    CPack pack(0x2222, 9);
    alignas(8) uint8_t ab[96] = {};
    ab[0] = op;
    ab[1] = 16;
    ab[2] = uint8_t(sym.m_splicetype);
    ab[3] = uint8_t(sym.m_splicetype >> 8);
    if (!PackLinkBindMemberTo(ab, ab + sizeof(ab), &sym, &pack) || ab[0] != op)
        return "";
    int32_t w;
    std::memcpy(&w, ab + 4, 4);
    std::string str = ".i32 " + std::to_string(w) + "\n.align 8\n";
    for (int i = 0; i < 3; ++i) {
        uint64_t qw;
        std::memcpy(&qw, ab + 8 + 8 * i, 8);
        char sz[40];
        std::snprintf(sz, sizeof(sz), ".u64 0x%" PRIx64 "\n", qw);
        str += sz;
    }
    return str;
}
