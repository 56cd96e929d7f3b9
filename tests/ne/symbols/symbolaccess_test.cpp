#include "ne/core/hashname.h"
#include "ne/core/str.h"
#include "ne/damage/symbolvalue.h"
#include "ne/file/packlinkmember.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"
#include "ne/script/splicetype.h"
#include "ne/script/variant.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolaccess.h"
#include "ne/symbols/symbolthunk.h"
#include "ne/world/symbolvalue.h"

#include "tests/support/symbolprobe.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct SPart
{
    int32_t nPart = 40;
};

class CProbe : public CBasic
{
public:
    int32_t GetN() const
    {
        ++cGet;
        return n + 1000; // tells a getter read from a member read
    }
    void SetN(int32_t nNew)
    {
        ++cSet;
        n = nNew + 1000;
    }
    void *PvPart(int32_t fWrite)
    {
        fLastResolveWrite = fWrite;
        return ppart;
    }

    int32_t n = 5;
    CBasic *pbasicRef = nullptr;
    SPart *ppart = nullptr;
    mutable int32_t cGet = 0;
    int32_t cSet = 0;
    int32_t fLastResolveWrite = -1;
};

// The byte offset of a member in our own layout.
template <typename M> int32_t IbProbe(M CProbe::*pm)
{
    static CProbe s_probe;
    return int32_t(reinterpret_cast<const char *>(&(s_probe.*pm)) - reinterpret_cast<const char *>(&s_probe));
}

SBuiltinSymbol Sym(uint64_t symf, int32_t type, int32_t ib)
{
    return ProbeSymbol<CProbe>(symf, type, ib);
}

constexpr uint64_t kGetBoth = SYMF_GetMember | SYMF_GetAccessor;
constexpr uint64_t kSetBoth = SYMF_SetMember | SYMF_SetAccessor;

struct SBindCase
{
    const char *pszName;
    uint64_t symf;
    symacck acck;
    symbindk symbindkExpected;
};

class SymbolBindForm : public testing::TestWithParam<SBindCase>
{
};

} // namespace

// Compiled code stays valid when a property moves between a member and accessors.
TEST_P(SymbolBindForm, BindsTheFormTheRecordAllowsNow)
{
    const SBindCase &c = GetParam();
    SBuiltinSymbol sym = Sym(c.symf, kSpliceTypeInt, IbProbe(&CProbe::n));
    SSymbolBinding bind = BindSymbolAccess(&sym, c.acck, kSpliceTypeInt);
    EXPECT_EQ(bind.m_symbindk, c.symbindkExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SymbolBindForm,
    testing::Values(SBindCase{"ReadPrefersGetter", kGetBoth, symacckRead, symbindkGetter},
                    SBindCase{"ReadFallsToMember", SYMF_GetMember, symacckRead, symbindkMember},
                    SBindCase{"GetPrefersMember", kGetBoth, symacckGet, symbindkMember},
                    SBindCase{"GetFallsToGetter", SYMF_GetAccessor, symacckGet, symbindkGetter},
                    SBindCase{"ReadOfWriteOnly", SYMF_SetMember, symacckRead, symbindkUnresolved},
                    SBindCase{"WritePrefersSetter", kSetBoth, symacckWrite, symbindkSetter},
                    SBindCase{"WriteFallsToCopy", SYMF_SetMember, symacckWrite, symbindkCopy},
                    SBindCase{"WriteCounted", SYMF_SetMember | SYMF_Counted, symacckWrite, symbindkCountedStore},
                    SBindCase{"SetPrefersMember", kSetBoth, symacckSet, symbindkCopy},
                    SBindCase{"SetFallsToSetter", SYMF_SetAccessor, symacckSet, symbindkSetter},
                    SBindCase{"WriteOfReadOnly", kGetBoth, symacckWrite, symbindkUnresolved},
                    SBindCase{"Obsolete", SYMF_GetMember | SYMF_SetMember | SYMF_Obsolete, symacckRead,
                              symbindkUnresolved},
                    SBindCase{"Future", kGetBoth | SYMF_Future, symacckGet, symbindkUnresolved},
                    SBindCase{"NoBind", kSetBoth | SYMF_NoBind, symacckSet, symbindkUnresolved},
                    SBindCase{"WarningBinds", kGetBoth | SYMF_Warning, symacckRead, symbindkGetter},
                    SBindCase{"MethodIsNoProperty", SYMF_Method, symacckRead, symbindkUnresolved}),
    [](const testing::TestParamInfo<SBindCase> &info) { return std::string(info.param.pszName); });

// A record of a class our code does not serve yet names its access paths but
// has no accessor function or member offset: only the paths bound in our code
// count, and a record with none stays unresolved.
TEST(SymbolAccess, PathsWithoutOurBindingStayUnresolved)
{
    SBuiltinSymbol symNone = Sym(0, kSpliceTypeInt, kibMemberUnbound);
    symNone.m_symf = kGetBoth | kSetBoth;
    for (symacck acck : {symacckRead, symacckGet, symacckWrite, symacckSet})
        EXPECT_EQ(BindSymbolAccess(&symNone, acck, kSpliceTypeInt).m_symbindk, symbindkUnresolved) << acck;

    // Accessors bound, member not placed: both forms fall to the accessors.
    SBuiltinSymbol symAccessors = Sym(kGetBoth | kSetBoth, kSpliceTypeInt, kibMemberUnbound);
    EXPECT_EQ(BindSymbolAccess(&symAccessors, symacckGet, kSpliceTypeInt).m_symbindk, symbindkGetter);
    EXPECT_EQ(BindSymbolAccess(&symAccessors, symacckSet, kSpliceTypeInt).m_symbindk, symbindkSetter);

    // Member placed behind a resolver we do not have: no direct access.
    SBuiltinSymbol symResolve = Sym(SYMF_GetMember | SYMF_Resolve, kSpliceTypeInt, IbProbe(&CProbe::n));
    symResolve.m_mfnResolve = kmfnNone;
    EXPECT_EQ(BindSymbolAccess(&symResolve, symacckRead, kSpliceTypeInt).m_symbindk, symbindkUnresolved);
}

TEST(SymbolAccess, BoundFormsReadAndWriteTheObject)
{
    CProbe probe;
    SBuiltinSymbol sym = Sym(kGetBoth | kSetBoth, kSpliceTypeInt, IbProbe(&CProbe::n));
    int32_t nValue = 0;
    ASSERT_TRUE(FRunSymbolRead(BindSymbolAccess(&sym, symacckRead, kSpliceTypeInt), &probe, &nValue, kSpliceTypeInt));
    EXPECT_EQ(nValue, 1005); // the getter
    ASSERT_TRUE(FRunSymbolRead(BindSymbolAccess(&sym, symacckGet, kSpliceTypeInt), &probe, &nValue, kSpliceTypeInt));
    EXPECT_EQ(nValue, 5); // the member
    int32_t nNew = 7;
    ASSERT_TRUE(FRunSymbolWrite(BindSymbolAccess(&sym, symacckWrite, kSpliceTypeInt), &probe, &nNew));
    EXPECT_EQ(probe.n, 1007); // the setter
    ASSERT_TRUE(FRunSymbolWrite(BindSymbolAccess(&sym, symacckSet, kSpliceTypeInt), &probe, &nNew));
    EXPECT_EQ(probe.n, 7); // the bytes

    // Unresolved: reads give zero of the expected type, writes leave the object.
    SBuiltinSymbol symObsolete = Sym(SYMF_GetMember | SYMF_SetMember | SYMF_Obsolete, kSpliceTypeInt,
                                     IbProbe(&CProbe::n));
    nValue = 99;
    EXPECT_TRUE(FRunSymbolRead(BindSymbolAccess(&symObsolete, symacckRead, kSpliceTypeInt), &probe, &nValue,
                               kSpliceTypeInt));
    EXPECT_EQ(nValue, 0);
    EXPECT_TRUE(FRunSymbolWrite(BindSymbolAccess(&symObsolete, symacckWrite, kSpliceTypeInt), &probe, &nNew));
    EXPECT_EQ(probe.n, 7);
    EXPECT_FALSE(SetSymbolValue(&probe, &symObsolete, [] {
        CVariant var;
        var.AssignInt(3);
        return var;
    }()));
    EXPECT_EQ(probe.n, 7);
}

TEST(SymbolAccess, ResolverRunsFirstAndNullAbortsWithoutReadingNearZero)
{
    CProbe probe;
    SPart part;
    SBuiltinSymbol sym = Sym(SYMF_GetMember | SYMF_SetMember | SYMF_Resolve, kSpliceTypeInt,
                             0);
    int32_t nValue = 0;
    probe.ppart = &part;
    ASSERT_TRUE(FRunSymbolRead(BindSymbolAccess(&sym, symacckRead, kSpliceTypeInt), &probe, &nValue, kSpliceTypeInt));
    EXPECT_EQ(nValue, 40);
    EXPECT_EQ(probe.fLastResolveWrite, 0);
    int32_t nNew = 41;
    ASSERT_TRUE(FRunSymbolWrite(BindSymbolAccess(&sym, symacckWrite, kSpliceTypeInt), &probe, &nNew));
    EXPECT_EQ(part.nPart, 41);
    EXPECT_EQ(probe.fLastResolveWrite, 1);

    probe.ppart = nullptr; // the sub-object is absent: a null-object access
    nValue = 99;
    EXPECT_FALSE(FRunSymbolRead(BindSymbolAccess(&sym, symacckRead, kSpliceTypeInt), &probe, &nValue, kSpliceTypeInt));
    EXPECT_EQ(nValue, 0);
    EXPECT_FALSE(FRunSymbolWrite(BindSymbolAccess(&sym, symacckWrite, kSpliceTypeInt), &probe, &nNew));
    CVariant var;
    var.AssignInt(12);
    GetSymbolValue(&probe, &sym, &var);
    EXPECT_EQ(var.TypeCode(), kSpliceTypeInt);
    EXPECT_EQ(var.GetInt(), 0);
    EXPECT_FALSE(SetSymbolValue(&probe, &sym, var));
}

TEST(SymbolAccess, GetterAdjustmentSelectsTheBaseThatOwnsIt)
{
    struct SBase
    {
        int32_t nBase = 17;
        int32_t Get() const { return nBase; }
    };
    struct CMulti : CBasic, SBase
    {
    };
    CMulti multi;
    int32_t dThis = int32_t(reinterpret_cast<char *>(static_cast<SBase *>(&multi)) - reinterpret_cast<char *>(&multi));
    ASSERT_NE(dThis, 0);
    SBuiltinSymbol sym = Sym(0, kSpliceTypeInt, 0);
    sym.m_symf = SYMF_GetAccessor;
    sym.m_mfnGet = SymbolThunk::Getter<&SBase::Get>(dThis);
    CVariant var;
    GetSymbolValue(&multi, &sym, &var);
    EXPECT_EQ(var.GetInt(), 17);
}

// A getter may make the string it answers for the call; the reader takes its own reference
// after the call, so the block must outlive it, and no reference may be left over either.
TEST(SymbolAccess, StringMadeByAGetterOutlivesTheCall)
{
    struct CLabeled : CBasic
    {
        CStr Label() const { return CStr((std::string("label ") + std::to_string(n)).c_str()); }
        int32_t n = 3;
    };
    CLabeled labeled;
    SBuiltinSymbol sym = Sym(0, kSpliceTypeString, 0);
    sym.m_symf = SYMF_GetAccessor;
    sym.m_mfnGet = SymbolThunk::Getter<&CLabeled::Label>();
    SSymbolBinding bind = BindSymbolAccess(&sym, symacckGet, kSpliceTypeString);
    ASSERT_EQ(bind.m_symbindk, symbindkGetter);
    for (int32_t n : {3, 4}) {
        labeled.n = n;
        alignas(8) uint8_t abSlot[8] = {};
        ASSERT_TRUE(FRunSymbolRead(bind, &labeled, abSlot, kSpliceTypeString));
        const CStr &str = *reinterpret_cast<const CStr *>(abSlot);
        EXPECT_EQ(str.CRef(), 1); // borrowed: only the getter's keeper holds it
        EXPECT_EQ(std::string(str.Psz()), "label " + std::to_string(n));
    }
}

TEST(SymbolAccess, TypeCheckAcceptsTheRecordClassOrADescendant)
{
    int32_t cidLo = ClassIdFromName("CLo");
    int32_t cidHero = ClassIdFromName("CHero");
    ASSERT_GT(cidLo, 0);
    ASSERT_GT(cidHero, 0);
    SBuiltinSymbol sym = Sym(SYMF_GetMember, kSpliceTypeObjectBit | cidLo, 8);
    EXPECT_EQ(BindSymbolAccess(&sym, symacckRead, kSpliceTypeObjectBit | cidLo).m_symbindk, symbindkMember);
    EXPECT_EQ(BindSymbolAccess(&sym, symacckRead, kSpliceTypeObjectBit | cidHero).m_symbindk, symbindkMember);
    EXPECT_EQ(BindSymbolAccess(&sym, symacckRead, kSpliceTypeObjectBit | kcidBasic).m_symbindk, symbindkUnresolved);
    EXPECT_EQ(BindSymbolAccess(&sym, symacckRead, kSpliceTypeInt).m_symbindk, symbindkUnresolved);
}

TEST(SymbolAccess, CountedStoreRetainsTheNewAndReleasesTheOldOnce)
{
    CProbe probe;
    auto *pbasicOld = new CBasic;
    auto *pbasicNew = new CBasic;
    pbasicOld->refcount = 2; // the member's reference and ours
    pbasicNew->refcount = 1; // ours
    probe.pbasicRef = pbasicOld;
    SBuiltinSymbol sym = Sym(SYMF_GetMember | SYMF_SetMember | SYMF_Counted, kSpliceTypeObjectBit | kcidBasic,
                             IbProbe(&CProbe::pbasicRef));
    CVariant var;
    var.AssignObject(pbasicNew, kcidBasic); // the variant's own reference
    ASSERT_EQ(pbasicNew->refcount, 2);
    ASSERT_TRUE(SetSymbolValue(&probe, &sym, var));
    EXPECT_EQ(probe.pbasicRef, pbasicNew);
    EXPECT_EQ(pbasicNew->refcount, 3);
    EXPECT_EQ(pbasicOld->refcount, 1);

    // Without the counted bit the bytes are copied only.
    SBuiltinSymbol symCopy = sym;
    symCopy.m_symf &= ~SYMF_Counted;
    CVariant varOld;
    varOld.AssignObject(pbasicOld, kcidBasic);
    ASSERT_TRUE(SetSymbolValue(&probe, &symCopy, varOld));
    EXPECT_EQ(probe.pbasicRef, pbasicOld);
    EXPECT_EQ(pbasicNew->refcount, 3);
    EXPECT_EQ(pbasicOld->refcount, 2);
    varOld.Release();
    var.Release();
    probe.pbasicRef = nullptr;
    delete pbasicOld;
    delete pbasicNew;
}

TEST(SymbolAccess, PackLinkBindsTheBuiltinRecordsOfAClass)
{
    int32_t cidHero = ClassIdFromName("CHero");
    SSymbolBinding bind = PackLinkBindMember(cidHero, uint64_t(HashName("cid")), symacckRead, kSpliceTypeCid);
    ASSERT_EQ(bind.m_symbindk, symbindkGetter);
    CBasic basic;
    int32_t cid = -5;
    ASSERT_TRUE(FRunSymbolRead(bind, &basic, &cid, kSpliceTypeCid));
    EXPECT_EQ(cid, kcidBasic);
    EXPECT_EQ(PackLinkBindMember(cidHero, uint64_t(HashName("OBSOLETE_SAMPLE")), symacckRead, kSpliceTypeBool)
                  .m_symbindk,
              symbindkUnresolved);
    EXPECT_EQ(PackLinkBindMember(kcidLoadable, uint64_t(HashName("cid")), symacckRead, kSpliceTypeCid).m_symbindk,
              symbindkUnresolved);
    EXPECT_EQ(PackLinkBindMember(-1, uint64_t(HashName("cid")), symacckRead, kSpliceTypeCid).m_symbindk,
              symbindkUnresolved);
}
