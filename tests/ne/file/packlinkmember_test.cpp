#include "ne/file/pack.h"
#include "ne/file/packlink.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The first class and symbol of the link scope whose flags hold every bit of grfHave and
// none of grfLack.
bool FFindSymbol(uint64_t grfHave, uint64_t grfLack, int32_t *pcid, const SBuiltinSymbol **ppsym)
{
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
        for (int32_t i = 0; i < list.m_cSymbol; ++i) {
            const SBuiltinSymbol *psym = list.m_apSymbol[i];
            if ((psym->m_symf & grfHave) == grfHave && !(psym->m_symf & grfLack) &&
                PBuiltinSymbolFind(cid, psym->m_hash, kgrfScopeLink) == psym) {
                *pcid = cid;
                *ppsym = psym;
                return true;
            }
        }
    }
    return false;
}

// An instruction word {op, x, yz} with room for its operands and delegates.
struct alignas(8) SInsn
{
    uint8_t ab[96] = {};

    void Set(uint8_t op, int32_t type)
    {
        ab[0] = op;
        ab[1] = 8;
        ab[2] = uint8_t(type);
        ab[3] = uint8_t(type >> 8);
    }
    int32_t W() const
    {
        int32_t w;
        std::memcpy(&w, ab + 4, 4);
        return w;
    }
};

TEST(PackLinkMember, AccessesTakeTheFormTheirMemberAllows)
{
    CPack pack(0x1111, 9);
    int32_t cid;
    const SBuiltinSymbol *psym;
    constexpr uint64_t kgrfNoGet = SYMF_GetMember | SYMF_GetAccessor | SYMF_SetAccessor | SYMF_Unbindable;
    ASSERT_TRUE(FFindSymbol(SYMF_SetMember | SYMF_Counted, kgrfNoGet, &cid, &psym));
    SInsn insn;
    insn.Set(14, psym->m_splicetype);
    EXPECT_TRUE(PackLinkBindMember(insn.ab, insn.ab + sizeof(insn.ab), cid, psym->m_hash, &pack));
    EXPECT_EQ(insn.ab[0], 15) << "a counted member is stored with its references";
    EXPECT_EQ(insn.W(), psym->m_ibMember);

    insn = SInsn{};
    insn.Set(16, psym->m_splicetype);
    EXPECT_FALSE(PackLinkBindMember(insn.ab, insn.ab + sizeof(insn.ab), cid, psym->m_hash, &pack));
    EXPECT_EQ(insn.ab[0], 177) << "a member that cannot be read loads zeros";

    insn = SInsn{};
    insn.Set(14, psym->m_splicetype == kSpliceTypeFloat ? kSpliceTypeInt : kSpliceTypeFloat);
    EXPECT_FALSE(PackLinkBindMember(insn.ab, insn.ab + sizeof(insn.ab), cid, psym->m_hash, &pack));
    EXPECT_EQ(insn.ab[0], 179) << "a type that does not fit stores nothing";

    insn = SInsn{};
    insn.Set(14, psym->m_splicetype);
    EXPECT_FALSE(PackLinkBindMember(insn.ab, insn.ab + sizeof(insn.ab), cid, 0x1234567ull, &pack));
    EXPECT_EQ(insn.ab[0], 179) << "an unknown member";
    insn.Set(14, psym->m_splicetype);
    EXPECT_FALSE(PackLinkBindMember(insn.ab, insn.ab + 16, cid, psym->m_hash, &pack))
        << "an instruction without room for its operands is never bound";
    EXPECT_EQ(insn.ab[0], 179);
}

} // namespace
