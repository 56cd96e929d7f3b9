#include "ne/core/hashname.h"
#include "ne/reflect/classname.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicestruct.h"
#include "ne/script/splicetype.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/builtintable.h"
#include "tools/common/declreader.h"
#include "tools/symgen/symdecl.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The declaration files the build generated the tables from, in record order.
std::vector<std::string> AstrDeclPath()
{
    std::vector<std::string> astr;
    std::stringstream ss(QM_SYMBOL_DECLS);
    std::string str;
    while (std::getline(ss, str, '|'))
        astr.push_back(str);
    return astr;
}

const SSymDecls &Decls()
{
    static const SSymDecls s_decls = [] {
        SSymDecls decls;
        std::string strError;
        EXPECT_TRUE(FReadSymDecls(AstrDeclPath(), &decls, &strError)) << strError;
        return decls;
    }();
    return s_decls;
}

} // namespace

// The generated tables hold what the declarations say, record by record.
TEST(BuiltinTable, MatchesTheDeclarations)
{
    const SSymDecls &decls = Decls();
    ASSERT_EQ(size_t(g_cBuiltinSymbol), decls.m_arec.size());
    int cSig = 0;
    for (size_t i = 0; i < decls.m_arec.size(); ++i)
    {
        const SSymRecordDecl &rec = decls.m_arec[i];
        const SBuiltinSymbol &sym = g_aBuiltinSymbol[i];
        SCOPED_TRACE(rec.m_strFile + ":" + std::to_string(rec.m_iLine));
        ASSERT_STREQ(sym.m_pchzName, rec.m_strName.c_str());
        EXPECT_EQ(sym.m_hash, uint64_t(HashName(rec.m_strName.c_str())));
        EXPECT_EQ(sym.m_symf, rec.Symf());
        EXPECT_EQ(sym.m_grfScope, rec.GrfScope());
        EXPECT_EQ(sym.m_hashType, rec.m_strLayout.empty() ? -1 : HashName(rec.m_strLayout.c_str()));
        // Every type the declarations name is a type of ours; open ones stay Nil.
        EXPECT_EQ(sym.m_splicetype, rec.m_strType.empty() ? kSpliceTypeNil : SpliceTypeFromName(rec.m_strType.c_str()));
        if (!rec.m_strType.empty())
        {
            EXPECT_NE(sym.m_splicetype, kSpliceTypeNil) << rec.m_strType;
        }
        EXPECT_EQ(sym.m_pfnNative != nullptr, !rec.m_strNative.empty());
        EXPECT_EQ(sym.m_mfnGet.FIsSet(), !rec.m_strGet.empty());
        EXPECT_EQ(sym.m_mfnSet.FIsSet(), !rec.m_strSet.empty());
        EXPECT_EQ(sym.m_mfnResolve.FIsSet(), !rec.m_strResolve.empty());
        if (rec.m_strMember.empty())
        {
            EXPECT_EQ(sym.m_ibMember, (rec.Symf() & (SYMF_GetMember | SYMF_SetMember)) ? kibMemberUnbound : 0);
        }
        ASSERT_EQ(sym.m_pSignature != nullptr, rec.FHasSignature());
        if (!sym.m_pSignature)
            continue;
        EXPECT_EQ(sym.m_pSignature, &g_aBuiltinSignature[cSig++]); // signatures follow their records
        ASSERT_EQ(size_t(sym.m_pSignature->m_cParam), rec.m_aparam.size());
        EXPECT_EQ(sym.m_pSignature->m_cParamRequired, rec.m_cParamRequired);
        for (size_t j = 0; j < rec.m_aparam.size(); ++j)
        {
            const SSpliceParam &param = sym.m_pSignature->m_aParam[j];
            EXPECT_EQ(param.m_hash, uint64_t(HashName(rec.m_aparam[j].m_strName.c_str())));
            EXPECT_EQ(param.m_splicetype, SpliceTypeFromName(rec.m_aparam[j].m_strType.c_str()));
            EXPECT_NE(param.m_splicetype, kSpliceTypeNil) << rec.m_aparam[j].m_strType;
        }
    }
    EXPECT_EQ(cSig, g_cBuiltinSignature);

    // One run per declaring class, in declaration order.
    auto runs = BuiltinSymbolRuns();
    ASSERT_EQ(runs.size(), decls.m_aclass.size());
    for (size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(runs[i].m_pszClass, decls.m_aclass[i].m_strName);
        EXPECT_EQ(runs[i].m_iFirst, decls.m_aclass[i].m_iFirst);
        EXPECT_EQ(runs[i].m_c, decls.m_aclass[i].m_cRecord);
        EXPECT_GE(ClassIdFromName(runs[i].m_pszClass), 0) << runs[i].m_pszClass;
    }
}

// The lists the engine builds from the runs and the class tree have the sizes
// the class tables give, and every record is shared by name text.
TEST(BuiltinTable, ListsHaveTheDeclaredSizes)
{
    const SSymDecls &decls = Decls();
    for (const SSymClassDecl &cls : decls.m_aclass)
    {
        if (cls.m_cLookup < 0)
            continue;
        EXPECT_EQ(BuiltinSymbolList(ClassIdFromName(cls.m_strName.c_str())).m_cSymbol, cls.m_cLookup) << cls.m_strName;
    }
    // A class that declares nothing answers exactly its parent's names.
    EXPECT_EQ(BuiltinSymbolList(ClassIdFromName("CSpawnable")).m_cSymbol, 11);
    EXPECT_EQ(BuiltinSymbolList(ClassIdFromName("CStepSwap")).m_cSymbol, 547);
    EXPECT_EQ(PBuiltinSymbolFind(ClassIdFromName("CXoSolve"), uint64_t(HashName("SET_PARENT")), kgrfScopeLink),
              PBuiltinSymbolFind(ClassIdFromName("CLo"), uint64_t(HashName("SET_PARENT")), kgrfScopeLink));
    int64_t cEntry = 0;
    for (int32_t cid = 0; cid < kcClassRecord; ++cid)
        cEntry += BuiltinSymbolList(cid).m_cSymbol;
    EXPECT_EQ(cEntry, 76777);
}

// A record that names a struct layout holds a Struct value, and the script runtime knows the layout.
TEST(BuiltinTable, StructLayoutsAreLayoutsOfTheRuntime)
{
    int cLaid = 0;
    for (int i = 0; i < g_cBuiltinSymbol; ++i)
    {
        const SBuiltinSymbol &sym = g_aBuiltinSymbol[i];
        if (sym.m_hashType == -1)
            continue;
        SCOPED_TRACE(sym.m_pchzName);
        ++cLaid;
        EXPECT_TRUE(sym.m_splicetype == SpliceTypeFromName("Struct") || sym.m_splicetype == SpliceTypeFromName("list:Struct"));
        EXPECT_NE(PSpliceStructDescFromHash(uint64_t(sym.m_hashType)), nullptr);
    }
    EXPECT_GT(cLaid, 0);
}

// Tokens of a declaration line: blanks split, quotes hold blanks, "#" ends the line.
TEST(DeclReader, SplitsTokensFieldsAndComments)
{
    struct SCase
    {
        const char *pszLine;
        std::vector<std::string> astr;
    };
    const SCase acase[] = {
        {"NAME kind=method  sig=1:a:OID # comment", {"NAME", "kind=method", "sig=1:a:OID"}},
        {"  # only a comment", {}},
        {"X default=\"a b#c\" y", {"X", "default=a b#c", "y"}},
        {"X q=\"say \\\"hi\\\"\"", {"X", "q=say \"hi\""}},
    };
    for (const SCase &c : acase)
    {
        std::vector<std::string> astr;
        ASSERT_TRUE(FSplitDeclTokens(c.pszLine, &astr)) << c.pszLine;
        EXPECT_EQ(astr, c.astr) << c.pszLine;
    }
    std::vector<std::string> astr;
    EXPECT_FALSE(FSplitDeclTokens("X q=\"open", &astr));
    SDeclLine line{1, {"NAME", "kind=prop", "type=list:OID"}};
    ASSERT_NE(line.PstrField("type"), nullptr);
    EXPECT_EQ(*line.PstrField("type"), "type=list:OID");
    EXPECT_EQ(line.PstrField("sig"), nullptr);
    EXPECT_EQ(line.AsPositional(), std::vector<std::string>{"NAME"});
}
