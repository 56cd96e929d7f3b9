#include "ne/core/hashname.h"
#include "tools/symgen/symdecl.h"
#include "tools/symgen/symgen.h"

#include <algorithm>
#include <cinttypes>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace {

// The figures the finished table has; the check prints ours beside them.
constexpr int kcRecordWhole = 6287;
constexpr int kcNameWhole = 5217;
constexpr int kcListWhole = 698;
constexpr int kcEntryWhole = 76777;
constexpr int kcSignatureWhole = 1921;
constexpr int kcParamWhole = 4030;
constexpr int kcParamMax = 16;
constexpr int kcStructWhole = 44;
struct SCountWhole
{
    const char *psz;
    int c;
};
constexpr SCountWhole kalistWhole[] = {{"CBasic", 11}, {"CLo", 59}, {"CSo", 230}, {"CStep", 547}, {"CHero", 626}};
constexpr SCountWhole kaflagWhole[] = {
    {"Method", 2345},  {"GetMember", 1723}, {"GetAccessor", 1632}, {"SetMember", 1301}, {"SetAccessor", 882},
    {"Counted", 257},  {"Resolve", 87},     {"Future", 1},         {"Obsolete", 18},    {"Warning", 33},
    {"NoBind", 1},     {"BlockBegin", 44},  {"BlockEnd", 34},      {"Blackboard", 177},
};
constexpr int kascopeWhole[][2] = {{0x4, 5326}, {0x2, 675}, {0x6, 146}, {0x40, 92}, {0x24, 29}, {0x44, 7},
                                   {0x1, 5},    {0x64, 3},  {0x16, 2},  {0x34, 1},  {0x8, 1}};
// Parameters per signature: signatures, of which all parameters required.
constexpr int kaarityWhole[][3] = {{1, 889, 836}, {2, 559, 390}, {3, 220, 72}, {4, 113, 31}, {5, 58, 24},
                                   {6, 34, 7},    {7, 16, 2},    {8, 11, 0},   {9, 11, 1},   {10, 5, 1},
                                   {11, 1, 0},    {13, 1, 0},    {14, 2, 0},   {16, 1, 1}};
constexpr const char *kapszPrimitive[] = {"void",   "bool",    "int",   "float",     "Vector", "string",
                                          "Point",  "CLm",     "CSysTime", "SMapRange", "Struct", "SRgba",
                                          "Variant", "CSmp",   "MATRIX", "CClq",      "CID",    "CSmpa",
                                          "Proc",   "NULL",    "COft",  "Address",   "Interface", "UserEnum"};
constexpr const char *kapszIdKind[] = {"OID", "TBID", "ANID"};

struct SClassRow
{
    int32_t cid;
    int32_t cidParent;
};

// A class row reads "CLASS(<cid>, <parent cid>, <n>, <Name>, ...": false for any other line.
bool FParseClassRow(const std::string &strLine, std::string *pstrName, SClassRow *prow)
{
    static const char s_szPrefix[] = "CLASS(";
    if (strLine.rfind(s_szPrefix, 0) != 0)
        return false;
    const char *pch = strLine.c_str() + sizeof(s_szPrefix) - 1;
    char *pchEnd = nullptr;
    auto fNumber = [&](long *pl, bool fSigned) {
        if (!(std::isdigit(uint8_t(*pch)) || (fSigned && *pch == '-')))
            return false;
        *pl = std::strtol(pch, &pchEnd, 10);
        pch = pchEnd;
        if (pch[0] != ',' || pch[1] != ' ')
            return false;
        pch += 2;
        return true;
    };
    long cid, cidParent, n;
    if (!fNumber(&cid, false) || !fNumber(&cidParent, true) || !fNumber(&n, false))
        return false;
    const char *pchName = pch;
    while (std::isalnum(uint8_t(*pch)) || *pch == '_')
        ++pch;
    if (pch == pchName || *pch != ',')
        return false;
    pstrName->assign(pchName, pch);
    *prow = {int32_t(cid), int32_t(cidParent)};
    return true;
}

bool FReadClassRows(const std::string &strPath, std::map<std::string, SClassRow> *pmp)
{
    std::ifstream in(strPath);
    if (!in)
        return false;
    std::string strLine, strName;
    SClassRow row;
    while (std::getline(in, strLine))
    {
        if (FParseClassRow(strLine, &strName, &row))
            (*pmp)[strName] = row;
    }
    return !pmp->empty();
}

const char *PszCategory(std::string strType, const std::map<std::string, SClassRow> &mpclass)
{
    if (strType.empty())
        return "open";
    bool fList = false;
    while (strType.rfind("list:", 0) == 0)
    {
        strType = strType.substr(5);
        fList = true;
    }
    auto fIn = [&](const auto &apsz) {
        return std::any_of(std::begin(apsz), std::end(apsz), [&](const char *psz) { return strType == psz; });
    };
    if (fIn(kapszPrimitive))
        return fList ? "list of primitives" : "primitive";
    if (fIn(kapszIdKind))
        return fList ? "list of id kinds" : "id kind";
    if (mpclass.count(strType))
        return fList ? "list of classes" : "class";
    return fList ? "list of enums" : "enum";
}

struct SInvariant
{
    const char *pszWhat;
    int cFail = 0;
};

} // namespace

int CheckSymbolDecls(const SSymDecls &decls, const std::string &strClassRows, FILE *pf)
{
    std::map<std::string, SClassRow> mpclass;
    if (!FReadClassRows(strClassRows, &mpclass))
    {
        std::fprintf(pf, "%s: no class rows\n", strClassRows.c_str());
        return -1;
    }
    SInvariant ainv[] = {
        {"every run's class is a class of the CBasic tree, one run each, CBasic's first"},
        {"each run holds as many records as its class declares"},
        {"each lookup list holds its class's count, sorted by signed hash, no name twice in any case"},
        {"no class has more records of a kind than its class table gives"},
        {"a method carries none of bits 1 to 4, a keyword none of bits 0 to 4"},
        {"Resolve only with a direct member; a blackboard variable whose access is given is readable"},
        {"signatures only on methods, 1 to 16 parameters, the required count within them; a layout only on a Struct value"},
        {"a binding only where its flag is set, and every bound record reachable by the link (scope 0x0C)"},
        {"records that are never bound (Future, Obsolete, NoBind) carry no binding"},
    };
    auto fail = [&](int i, const SSymRecordDecl *prec, const std::string &strWhy) {
        if (ainv[i].cFail++ < 5)
            std::fprintf(pf, "  invariant %d: %s%s%s\n", i + 1, prec ? (prec->m_strClass + "." + prec->m_strName + ": ").c_str() : "",
                         strWhy.c_str(), "");
    };

    // Records and names.
    std::set<std::string> setName;
    for (const SSymRecordDecl &rec : decls.m_arec)
        setName.insert(rec.m_strName);
    std::fprintf(pf, "records %zu (whole table %d)\n", decls.m_arec.size(), kcRecordWhole);
    std::fprintf(pf, "names %zu (whole table %d)\n", setName.size(), kcNameWhole);

    // Runs (invariants 1, 2).
    std::map<int32_t, std::vector<const SSymRecordDecl *>> mpcidapown;
    std::set<std::string> setClass;
    for (size_t i = 0; i < decls.m_aclass.size(); ++i)
    {
        const SSymClassDecl &cls = decls.m_aclass[i];
        auto it = mpclass.find(cls.m_strName);
        if (it == mpclass.end() || !setClass.insert(cls.m_strName).second || (i == 0) != (cls.m_strName == "CBasic"))
            fail(0, nullptr, "class " + cls.m_strName);
        if (cls.m_cDeclares >= 0 && cls.m_cDeclares != cls.m_cRecord)
            fail(1, nullptr, cls.m_strName + " declares " + std::to_string(cls.m_cDeclares) + ", holds " +
                                 std::to_string(cls.m_cRecord));
        if (it != mpclass.end())
            for (int32_t j = 0; j < cls.m_cRecord; ++j)
                mpcidapown[it->second.cid].push_back(&decls.m_arec[size_t(cls.m_iFirst + j)]);
    }
    std::fprintf(pf, "declaring classes %zu\n", decls.m_aclass.size());

    // Lookup lists over the class tree in id order (invariant 3).
    std::vector<std::pair<int32_t, std::string>> acidname;
    for (const auto &[strName, row] : mpclass)
        acidname.emplace_back(row.cid, strName);
    std::sort(acidname.begin(), acidname.end());
    std::map<int32_t, std::vector<const SSymRecordDecl *>> mplist;
    std::map<std::string, size_t> mpcLookupExpected;
    for (const SSymClassDecl &cls : decls.m_aclass)
        if (cls.m_cLookup >= 0)
            mpcLookupExpected[cls.m_strName] = size_t(cls.m_cLookup);
    size_t cEntry = 0;
    for (const auto &[cid, strName] : acidname)
    {
        std::vector<const SSymRecordDecl *> &list = mplist[cid];
        int32_t cidParent = mpclass[strName].cidParent;
        if (cidParent >= 0)
            list = mplist[cidParent];
        const auto &apown = mpcidapown[cid];
        list.insert(list.end(), apown.begin(), apown.end());
        cEntry += list.size();
        std::set<int64_t> sethash;
        for (const SSymRecordDecl *prec : list)
            if (!sethash.insert(HashName(prec->m_strName.c_str())).second)
                fail(2, prec, "a second name of this hash in the list of " + strName);
        auto itExpected = mpcLookupExpected.find(strName);
        if (itExpected != mpcLookupExpected.end() && itExpected->second != list.size())
            fail(2, nullptr, strName + " lists " + std::to_string(list.size()));
    }
    std::fprintf(pf, "lists %zu with %zu entries (whole table %d with %d):", mplist.size(), cEntry, kcListWhole,
                 kcEntryWhole);
    for (const SCountWhole &count : kalistWhole)
    {
        auto it = mpclass.find(count.psz);
        std::fprintf(pf, " %s %zu (%d)", count.psz, it == mpclass.end() ? size_t(0) : mplist[it->second.cid].size(),
                     count.c);
    }
    std::fprintf(pf, "\n");

    // Kinds per class (invariant 4).
    int acKind[5] = {};
    for (const SSymClassDecl &cls : decls.m_aclass)
    {
        int ac[5] = {};
        for (int32_t j = 0; j < cls.m_cRecord; ++j)
            ++ac[int(decls.m_arec[size_t(cls.m_iFirst + j)].m_kind)];
        for (int k = 0; k < 5; ++k)
            acKind[k] += ac[k];
        int cMethodDecl = ac[int(SymKind::Method)] + ac[int(SymKind::Declared)];
        if ((cls.m_cMethod >= 0 && cMethodDecl > cls.m_cMethod) ||
            (cls.m_cDeclared >= 0 && ac[int(SymKind::Declared)] > cls.m_cDeclared) ||
            (cls.m_cMethod >= 0 && cls.m_cDeclared >= 0 && ac[int(SymKind::Method)] > cls.m_cMethod - cls.m_cDeclared) ||
            (cls.m_cProperty >= 0 && ac[int(SymKind::Property)] > cls.m_cProperty) ||
            (cls.m_cKeyword >= 0 && ac[int(SymKind::Keyword)] > cls.m_cKeyword))
            fail(3, nullptr, cls.m_strName);
    }
    std::fprintf(pf, "kinds: methods %d with handler and %d declared only (whole table 1949 and 396), properties %d "
                     "(3545), keywords %d (397), not given %d\n",
                 acKind[int(SymKind::Method)], acKind[int(SymKind::Declared)], acKind[int(SymKind::Property)],
                 acKind[int(SymKind::Keyword)], acKind[int(SymKind::Unknown)]);

    // Flags, scopes, types.
    std::fprintf(pf, "flags:");
    for (const SCountWhole &count : kaflagWhole)
    {
        uint64_t symf = SymfFromFlagName(count.psz);
        int c = int(std::count_if(decls.m_arec.begin(), decls.m_arec.end(),
                                  [&](const SSymRecordDecl &rec) { return rec.Symf() & symf; }));
        std::fprintf(pf, " %s %d (%d)", count.psz, c, count.c);
    }
    std::map<int32_t, int> mpscope;
    std::map<std::string, int> mpcategory;
    for (const SSymRecordDecl &rec : decls.m_arec)
    {
        ++mpscope[rec.GrfScope()];
        ++mpcategory[PszCategory(rec.m_strType, mpclass)];
    }
    std::fprintf(pf, "\nscopes:");
    for (const auto &scope : kascopeWhole)
        std::fprintf(pf, " 0x%x %d (%d)", scope[0], mpscope[scope[0]], scope[1]);
    std::fprintf(pf, " not given %d\ntypes:", mpscope[0]);
    for (const auto &[strCategory, c] : mpcategory)
        std::fprintf(pf, " %s %d;", strCategory.c_str(), c);
    std::fprintf(pf, " (whole table: primitive 4282, enum 677, class 612, id kind 418, list of classes 130, "
                     "list of id kinds 65, list of enums 57, list of primitives 46)\n");

    // Signatures (invariant 7) and arity.
    std::map<int, std::pair<int, int>> mparity;
    int cSig = 0, cParam = 0;
    for (const SSymRecordDecl &rec : decls.m_arec)
    {
        if (!rec.FHasSignature())
            continue;
        int c = int(rec.m_aparam.size());
        ++cSig;
        cParam += c;
        ++mparity[c].first;
        if (rec.m_cParamRequired == c)
            ++mparity[c].second;
        if (!(rec.Symf() & 0x1) || c > kcParamMax || rec.m_cParamRequired < 0 || rec.m_cParamRequired > c)
            fail(6, &rec, "signature");
    }
    std::fprintf(pf, "signatures %d with %d parameters (whole table %d with %d)\narity:", cSig, cParam,
                 kcSignatureWhole, kcParamWhole);
    for (const auto &arity : kaarityWhole)
        std::fprintf(pf, " %d: %d/%d (%d/%d);", arity[0], mparity[arity[0]].first, mparity[arity[0]].second, arity[1],
                     arity[2]);
    std::fprintf(pf, "\n");

    // Struct values and their layouts (invariant 7).
    int cStruct = 0, cStructLaid = 0;
    for (const SSymRecordDecl &rec : decls.m_arec)
    {
        bool fStruct = rec.m_strType == "Struct" || rec.m_strType == "list:Struct";
        cStruct += fStruct ? 1 : 0;
        cStructLaid += fStruct && !rec.m_strLayout.empty() ? 1 : 0;
        if (!fStruct && !rec.m_strLayout.empty())
            fail(6, &rec, "layout of a value that is no Struct");
    }
    std::fprintf(pf, "struct values %d, %d of them with their layout (whole table %d, every one with its layout)\n",
                 cStruct, cStructLaid, kcStructWhole);

    // Per record (invariants 5, 6, 8, 9).
    for (const SSymRecordDecl &rec : decls.m_arec)
    {
        uint64_t symf = rec.Symf();
        if (((symf & 0x1) && (symf & 0x1e)) || (rec.m_kind == SymKind::Keyword && (symf & 0x1f)))
            fail(4, &rec, "kind and access bits disagree");
        if (((symf & 0x100) && !(symf & 0xa)) || ((symf & (uint64_t(1) << 38)) && (symf & 0x1e) && !(symf & 0x6)))
            fail(5, &rec, "Resolve or Blackboard without the access it needs");
        bool fBound = !rec.m_strNative.empty() || !rec.m_strGet.empty() || !rec.m_strSet.empty() ||
                      !rec.m_strResolve.empty() || !rec.m_strMember.empty();
        if ((!rec.m_strNative.empty() && rec.m_kind != SymKind::Method) || (!rec.m_strGet.empty() && !(symf & 0x4)) ||
            (!rec.m_strSet.empty() && !(symf & 0x10)) || (!rec.m_strResolve.empty() && !(symf & 0x100)) ||
            (!rec.m_strMember.empty() && !(symf & 0xa)) || (fBound && !(rec.GrfScope() & 0x0c)))
            fail(7, &rec, "binding");
        if (fBound && (symf & 0x2c00))
            fail(8, &rec, "bound although never bound at run time");
    }

    int cFailed = 0;
    for (size_t i = 0; i < std::size(ainv); ++i)
    {
        std::fprintf(pf, "invariant %zu %s: %s\n", i + 1, ainv[i].cFail ? "FAILED" : "ok", ainv[i].pszWhat);
        cFailed += ainv[i].cFail ? 1 : 0;
    }
    std::fprintf(pf, "%d of %zu invariants failed\n", cFailed, std::size(ainv));
    return cFailed;
}
