#include "ne/file/pack.h"
#include "ne/file/packlink.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "tests/support/symbolprobe.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The first class and symbol of the link scope whose bound paths hold every bit of grfHave
// and none of grfLack.
bool FFindSymbol(uint64_t grfHave, uint64_t grfLack, int32_t *pcid, const SBuiltinSymbol **ppsym)
{
    for (int32_t cid = 0; cid < kcClassRecord; ++cid) {
        const SBuiltinSymbolList &list = BuiltinSymbolList(cid);
        for (int32_t i = 0; i < list.m_cSymbol; ++i) {
            const SBuiltinSymbol *psym = list.m_apSymbol[i];
            const uint64_t symf = SymfBindable(*psym); // the paths our code binds
            if ((symf & grfHave) == grfHave && !(symf & grfLack) &&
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
    // The delegate at byte ib of the operands, or of the member record the operands point at.
    SMemberFn Delegate(int ib) const
    {
        SMemberFn mfn;
        std::memcpy(&mfn, ab + 8 + ib, sizeof(mfn));
        return mfn;
    }
    SMemberFn RecordDelegate(int ib) const
    {
        const uint8_t *pbRecord;
        std::memcpy(&pbRecord, ab + 8, sizeof(pbRecord));
        SMemberFn mfn;
        std::memcpy(&mfn, pbRecord + ib, sizeof(mfn));
        return mfn;
    }
};

// An object with a plain member, accessors for it and a resolver to a part.
struct SProbePart
{
    int32_t nPart = 40;
};
class CProbe : public CBasic
{
public:
    int32_t GetN() const { return n; }
    void SetN(int32_t nNew) { n = nNew; }
    void *PvPart(int32_t) { return &part; }

    int32_t n = 5;
    SProbePart part;
};

int32_t IbProbeN()
{
    static CProbe s_probe;
    return int32_t(reinterpret_cast<const char *>(&s_probe.n) - reinterpret_cast<const char *>(&s_probe));
}

SBuiltinSymbol Sym(uint64_t symf, int32_t type, int32_t ib)
{
    return ProbeSymbol<CProbe>(symf, type, ib);
}

TEST(PackLinkMember, AccessesTakeTheFormTheirMemberAllows)
{
    CPack pack(0x1111, 9);
    // Through the lookup: the class id of any script object is read by its getter.
    int32_t cid;
    const SBuiltinSymbol *psymCid;
    ASSERT_TRUE(FFindSymbol(SYMF_GetAccessor, SYMF_Unbindable, &cid, &psymCid));
    SInsn insn;
    insn.Set(16, psymCid->m_splicetype);
    EXPECT_TRUE(PackLinkBindMember(insn.ab, insn.ab + sizeof(insn.ab), cid, psymCid->m_hash, &pack));
    EXPECT_EQ(insn.ab[0], 22) << "a read through the getter";

    // A counted member our layout places.
    SBuiltinSymbol sym = {};
    sym.m_hash = 0x51;
    sym.m_hashType = -1;
    sym.m_symf = SYMF_SetMember | SYMF_Counted;
    sym.m_splicetype = kSpliceTypeString;
    sym.m_grfScope = 0x4;
    sym.m_ibMember = 24;
    insn = SInsn{};
    insn.Set(14, sym.m_splicetype);
    EXPECT_TRUE(PackLinkBindMemberTo(insn.ab, insn.ab + sizeof(insn.ab), &sym, &pack));
    EXPECT_EQ(insn.ab[0], 15) << "a counted member is stored with its references";
    EXPECT_EQ(insn.W(), 24);

    insn = SInsn{};
    insn.Set(16, sym.m_splicetype);
    EXPECT_FALSE(PackLinkBindMemberTo(insn.ab, insn.ab + sizeof(insn.ab), &sym, &pack));
    EXPECT_EQ(insn.ab[0], 177) << "a member that cannot be read loads zeros";

    insn = SInsn{};
    insn.Set(14, kSpliceTypeFloat);
    EXPECT_FALSE(PackLinkBindMemberTo(insn.ab, insn.ab + sizeof(insn.ab), &sym, &pack));
    EXPECT_EQ(insn.ab[0], 179) << "a type that does not fit stores nothing";

    insn = SInsn{};
    insn.Set(14, psymCid->m_splicetype);
    EXPECT_FALSE(PackLinkBindMember(insn.ab, insn.ab + sizeof(insn.ab), cid, 0x1234567ull, &pack));
    EXPECT_EQ(insn.ab[0], 179) << "an unknown member";
    insn.Set(14, sym.m_splicetype);
    EXPECT_FALSE(PackLinkBindMemberTo(insn.ab, insn.ab + 16, &sym, &pack))
        << "an instruction without room for its operands is never bound";
    EXPECT_EQ(insn.ab[0], 179);
}

enum class operand
{
    none,     // unresolved: the operand bytes stay as compiled
    member,   // the member offset in the instruction word
    record,   // a member record {accessor, resolver} from the link context
    delegate, // the accessor copied into the operands
};

struct SLinkCase
{
    const char *pszName;
    uint64_t symf;
    uint8_t op;
    uint8_t opBound;
    operand operandBound;
};

class MemberLinkForm : public testing::TestWithParam<SLinkCase>
{
};

} // namespace

// The link rewrites each compiled form into the one the record allows now, and an access it
// cannot bind into the form that reads zero, writes nothing or stops the thread.
TEST_P(MemberLinkForm, RewritesTheInstructionToTheBoundForm)
{
    const SLinkCase &c = GetParam();
    CPack pack(0x2222, 9);
    const int32_t ib = IbProbeN();
    SBuiltinSymbol sym = Sym(c.symf, kSpliceTypeInt, ib);
    SInsn insn;
    insn.Set(c.op, kSpliceTypeInt);
    EXPECT_EQ(PackLinkBindMemberTo(insn.ab, insn.ab + sizeof(insn.ab), &sym, &pack), c.operandBound != operand::none);
    EXPECT_EQ(insn.ab[0], c.opBound);
    const bool fSet = c.op == 14 || c.op == 20;
    const SMemberFn &mfnAccessor = fSet ? sym.m_mfnSet : sym.m_mfnGet;
    switch (c.operandBound)
    {
    case operand::none:
        EXPECT_EQ(insn.W(), 0);
        EXPECT_FALSE(insn.Delegate(0).FIsSet());
        break;
    case operand::member:
        EXPECT_EQ(insn.W(), ib);
        break;
    case operand::record:
        EXPECT_EQ(insn.RecordDelegate(0).m_pfn, mfnAccessor.m_pfn);
        break;
    case operand::delegate:
        EXPECT_EQ(insn.Delegate(0).m_pfn, mfnAccessor.m_pfn);
        break;
    }
}

constexpr uint64_t kGetAll = SYMF_GetMember | SYMF_GetAccessor;
constexpr uint64_t kSetAll = SYMF_SetMember | SYMF_SetAccessor;

INSTANTIATE_TEST_SUITE_P(
    Opcodes, MemberLinkForm,
    testing::Values(SLinkCase{"WriteToSetter", kSetAll, 14, 24, operand::record},
                    SLinkCase{"WriteToCopy", SYMF_SetMember, 14, 14, operand::member},
                    SLinkCase{"CountedWriteToCountedStore", SYMF_SetMember | SYMF_Counted, 14, 15, operand::member},
                    SLinkCase{"WriteOfReadOnly", kGetAll, 14, 179, operand::none},
                    SLinkCase{"ReadToGetter", kGetAll, 16, 22, operand::record},
                    SLinkCase{"ReadToMember", SYMF_GetMember, 16, 16, operand::member},
                    SLinkCase{"ReadOfWriteOnly", kSetAll, 16, 177, operand::none},
                    SLinkCase{"SetterCallToMember", kSetAll, 20, 25, operand::member},
                    SLinkCase{"SetterCallToCountedStore", kSetAll | SYMF_Counted, 20, 26, operand::member},
                    SLinkCase{"SetterCallStaysSetter", SYMF_SetAccessor, 20, 20, operand::delegate},
                    SLinkCase{"SetterCallOfReadOnly", kGetAll, 20, 180, operand::none},
                    SLinkCase{"GetterCallToMember", kGetAll, 21, 23, operand::member},
                    SLinkCase{"GetterCallStaysGetter", SYMF_GetAccessor, 21, 21, operand::delegate},
                    SLinkCase{"GetterCallOfWriteOnly", kSetAll, 21, 178, operand::none},
                    SLinkCase{"ObsoleteRead", kGetAll | kSetAll | SYMF_Obsolete, 16, 177, operand::none},
                    SLinkCase{"FutureWrite", kGetAll | kSetAll | SYMF_Future, 14, 179, operand::none},
                    SLinkCase{"NoBindGetterCall", kGetAll | kSetAll | SYMF_NoBind, 21, 178, operand::none},
                    SLinkCase{"WarningBinds", kGetAll | SYMF_Warning, 16, 22, operand::record},
                    SLinkCase{"OtherInstructionStops", kGetAll | kSetAll, 30, 176, operand::none}),
    [](const testing::TestParamInfo<SLinkCase> &info) { return std::string(info.param.pszName); });

// A record of a class we do not serve yet names access paths without functions or member
// places: the link must not turn them into a call through nothing or an access at a made-up
// offset. The resolver travels with the access; the type check takes descendants only.
TEST(MemberLink, UnboundPathsResolverAndClassRange)
{
    CPack pack(0x2223, 9);
    SBuiltinSymbol symNamed = Sym(0, kSpliceTypeInt, kibMemberUnbound);
    symNamed.m_symf = kGetAll | kSetAll;
    for (uint8_t op : {uint8_t(14), uint8_t(16), uint8_t(20), uint8_t(21)})
    {
        SInsn insn;
        insn.Set(op, kSpliceTypeInt);
        EXPECT_FALSE(PackLinkBindMemberTo(insn.ab, insn.ab + sizeof(insn.ab), &symNamed, &pack)) << int(op);
        EXPECT_GE(insn.ab[0], 177) << int(op);
    }

    SBuiltinSymbol symPart = Sym(SYMF_GetMember | SYMF_SetMember | SYMF_Resolve, kSpliceTypeInt, 0);
    SInsn insnRead;
    insnRead.Set(16, kSpliceTypeInt);
    ASSERT_TRUE(PackLinkBindMemberTo(insnRead.ab, insnRead.ab + sizeof(insnRead.ab), &symPart, &pack));
    EXPECT_EQ(insnRead.Delegate(0).m_pfn, symPart.m_mfnResolve.m_pfn) << "the resolver stands behind the operands";
    SInsn insnSetCall;
    insnSetCall.Set(20, kSpliceTypeInt);
    ASSERT_TRUE(PackLinkBindMemberTo(insnSetCall.ab, insnSetCall.ab + sizeof(insnSetCall.ab), &symPart, &pack));
    EXPECT_EQ(insnSetCall.ab[0], 25);
    EXPECT_EQ(insnSetCall.Delegate(24).m_pfn, symPart.m_mfnResolve.m_pfn);

    const int32_t cidLo = ClassIdFromName("CLo");
    const int32_t cidHero = ClassIdFromName("CHero");
    SBuiltinSymbol symObject = Sym(SYMF_GetMember, kSpliceTypeObjectBit | cidLo, 8);
    SInsn insnHero;
    insnHero.Set(16, kSpliceTypeObjectBit | cidHero);
    EXPECT_TRUE(PackLinkBindMemberTo(insnHero.ab, insnHero.ab + sizeof(insnHero.ab), &symObject, &pack));
    SInsn insnBasic;
    insnBasic.Set(16, kSpliceTypeObjectBit | kcidBasic);
    EXPECT_FALSE(PackLinkBindMemberTo(insnBasic.ab, insnBasic.ab + sizeof(insnBasic.ab), &symObject, &pack));
    EXPECT_EQ(insnBasic.ab[0], 177);
}
