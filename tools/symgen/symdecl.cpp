#include "tools/symgen/symdecl.h"

#include "tools/common/declreader.h"

#include <cstdlib>
#include <string_view>

namespace {

// The flags the readers test, by their names in the files.
struct SFlagName
{
    const char *psz;
    uint64_t symf;
};
constexpr SFlagName kaflagname[] = {
    {"Method", 0x1},         {"GetMember", 0x2},     {"GetAccessor", 0x4},     {"SetMember", 0x8},
    {"SetAccessor", 0x10},   {"Counted", 0x20},      {"Resolve", 0x100},       {"Future", 0x400},
    {"Obsolete", 0x800},     {"Warning", 0x1000},    {"NoBind", 0x2000},       {"BlockBegin", 0x100000},
    {"BlockEnd", 0x200000},  {"Blackboard", uint64_t(1) << 38},
};

std::vector<std::string> AstrSplit(std::string_view sv, char ch)
{
    std::vector<std::string> astr;
    size_t ich = 0;
    while (ich <= sv.size())
    {
        size_t ichEnd = sv.find(ch, ich);
        if (ichEnd == std::string_view::npos)
            ichEnd = sv.size();
        astr.emplace_back(sv.substr(ich, ichEnd - ich));
        ich = ichEnd + 1;
    }
    return astr;
}

bool FParseInt(std::string_view sv, int32_t *pn)
{
    std::string str(sv);
    char *pchEnd = nullptr;
    long n = std::strtol(str.c_str(), &pchEnd, 0);
    if (str.empty() || *pchEnd)
        return false;
    *pn = int32_t(n);
    return true;
}

// "R:name:type[=default],..." with R the number of leading required parameters.
bool FParseSignature(std::string_view sv, SSymRecordDecl *prec)
{
    prec->m_fSignature = true;
    size_t ich = sv.find(':');
    if (ich == std::string_view::npos || !FParseInt(sv.substr(0, ich), &prec->m_cParamRequired))
        return false;
    std::string_view svParams = sv.substr(ich + 1);
    if (svParams.empty())
        return prec->m_cParamRequired == 0;
    for (const std::string &strParam : AstrSplit(svParams, ','))
    {
        size_t ichColon = strParam.find(':');
        if (ichColon == std::string::npos || ichColon == 0)
            return false;
        SSymParamDecl param;
        param.m_strName = strParam.substr(0, ichColon);
        std::string strRest = strParam.substr(ichColon + 1);
        size_t ichEq = strRest.find('=');
        param.m_strType = strRest.substr(0, ichEq);
        if (ichEq != std::string::npos)
            param.m_strDefault = strRest.substr(ichEq + 1);
        if (param.m_strType.empty())
            return false;
        prec->m_aparam.push_back(param);
    }
    return prec->m_cParamRequired >= 0 && prec->m_cParamRequired <= int32_t(prec->m_aparam.size());
}

bool FParseKind(std::string_view sv, SymKind *pkind)
{
    if (sv == "method")
        *pkind = SymKind::Method;
    else if (sv == "declared")
        *pkind = SymKind::Declared;
    else if (sv == "prop")
        *pkind = SymKind::Property;
    else if (sv == "keyword")
        *pkind = SymKind::Keyword;
    else
        return false;
    return true;
}

bool FParseRecordField(std::string_view key, std::string_view value, SSymRecordDecl *prec)
{
    if (key == "kind")
        return FParseKind(value, &prec->m_kind);
    if (key == "type")
        prec->m_strType = value;
    else if (key == "read")
    {
        prec->m_strRead = value;
        return value == "member" || value == "getter";
    }
    else if (key == "write")
    {
        prec->m_strWrite = value;
        return value == "member" || value == "setter" || value == "both";
    }
    else if (key == "flags")
    {
        prec->m_astrFlag = AstrSplit(value, ',');
        for (const std::string &str : prec->m_astrFlag)
            if (!SymfFromFlagName(str))
                return false;
    }
    else if (key == "scope")
        return FParseInt(value, &prec->m_grfScope);
    else if (key == "sig")
        return FParseSignature(value, prec);
    else if (key == "layout")
        prec->m_strLayout = value;
    else if (key == "native")
        prec->m_strNative = value;
    else if (key == "get")
        prec->m_strGet = value;
    else if (key == "set")
        prec->m_strSet = value;
    else if (key == "resolve")
        prec->m_strResolve = value;
    else if (key == "member")
        prec->m_strMember = value;
    else if (key == "dthis_get")
        return FParseInt(value, &prec->m_dThisGet);
    else if (key == "dthis_set")
        return FParseInt(value, &prec->m_dThisSet);
    else
        return false;
    return !value.empty();
}

bool FParseClassField(std::string_view key, std::string_view value, SSymClassDecl *pclass)
{
    struct SCount
    {
        const char *psz;
        int32_t SSymClassDecl::*pc;
    };
    static constexpr SCount kacount[] = {
        {"declares", &SSymClassDecl::m_cDeclares}, {"lookup", &SSymClassDecl::m_cLookup},
        {"methods", &SSymClassDecl::m_cMethod},    {"declared", &SSymClassDecl::m_cDeclared},
        {"properties", &SSymClassDecl::m_cProperty}, {"keywords", &SSymClassDecl::m_cKeyword},
    };
    if (key == "parent")
    {
        pclass->m_strParent = value;
        return true;
    }
    for (const SCount &count : kacount)
        if (key == count.psz)
            return FParseInt(value, &(pclass->*count.pc));
    return false;
}

} // namespace

uint64_t SymfFromFlagName(const std::string &str)
{
    for (const SFlagName &flagname : kaflagname)
        if (str == flagname.psz)
            return flagname.symf;
    int32_t iBit = 0;
    if (str.size() > 3 && str.compare(0, 3, "bit") == 0 && FParseInt(std::string_view(str).substr(3), &iBit) &&
        iBit >= 0 && iBit < 64)
        return uint64_t(1) << iBit;
    return 0;
}

uint64_t SSymRecordDecl::Symf() const
{
    uint64_t symf = 0;
    if (m_kind == SymKind::Method || m_kind == SymKind::Declared)
        symf |= 0x1;
    if (m_strRead == "member")
        symf |= 0x2;
    if (m_strRead == "getter")
        symf |= 0x4;
    if (m_strWrite == "member" || m_strWrite == "both")
        symf |= 0x8;
    if (m_strWrite == "setter" || m_strWrite == "both")
        symf |= 0x10;
    for (const std::string &str : m_astrFlag)
        symf |= SymfFromFlagName(str);
    return symf;
}

int32_t SSymRecordDecl::GrfScope() const
{
    if (m_grfScope >= 0)
        return m_grfScope;
    // Every record with a native handler, an accessor or a direct member can
    // be linked (scope bit 2); keywords and declared-only methods stay open.
    bool fLinkable = m_kind == SymKind::Method || (m_kind == SymKind::Property && (Symf() & 0x1e));
    return fLinkable ? 0x4 : 0;
}

bool FReadSymDecls(const std::vector<std::string> &astrPath, SSymDecls *pdecls, std::string *pstrError)
{
    bool fOk = true;
    auto fail = [&](const std::string &strPath, int iLine, const std::string &strWhat) {
        *pstrError += strPath + ":" + std::to_string(iLine) + ": " + strWhat + "\n";
        fOk = false;
    };
    for (const std::string &strPath : astrPath)
    {
        SDeclFile file;
        std::string strError;
        if (!FReadDeclFile(strPath, &file, &strError))
        {
            *pstrError += strError + "\n";
            fOk = false;
            continue;
        }
        for (const SDeclLine &line : file.m_aline)
        {
            const std::string &strHead = line.m_asToken[0];
            if (strHead == "include")
            {
                if (line.m_asToken.size() != 2)
                    fail(strPath, line.m_iLine, "include takes one header");
                else
                    pdecls->m_astrInclude.push_back(line.m_asToken[1]);
                continue;
            }
            if (strHead == "class")
            {
                SSymClassDecl cls;
                cls.m_strFile = strPath;
                cls.m_iLine = line.m_iLine;
                cls.m_iFirst = int32_t(pdecls->m_arec.size());
                if (line.m_asToken.size() < 2)
                    fail(strPath, line.m_iLine, "class without a name");
                else
                    cls.m_strName = line.m_asToken[1];
                for (size_t i = 2; i < line.m_asToken.size(); ++i)
                {
                    std::string_view key, value;
                    if (!FSplitDeclField(line.m_asToken[i], &key, &value) || !FParseClassField(key, value, &cls))
                        fail(strPath, line.m_iLine, "bad class field \"" + line.m_asToken[i] + "\"");
                }
                pdecls->m_aclass.push_back(cls);
                continue;
            }
            if (pdecls->m_aclass.empty())
            {
                fail(strPath, line.m_iLine, "a record before any class");
                continue;
            }
            SSymRecordDecl rec;
            rec.m_strFile = strPath;
            rec.m_iLine = line.m_iLine;
            rec.m_strName = strHead;
            rec.m_strClass = pdecls->m_aclass.back().m_strName;
            for (size_t i = 1; i < line.m_asToken.size(); ++i)
            {
                std::string_view key, value;
                if (!FSplitDeclField(line.m_asToken[i], &key, &value) || !FParseRecordField(key, value, &rec))
                    fail(strPath, line.m_iLine, "bad field \"" + line.m_asToken[i] + "\"");
            }
            pdecls->m_arec.push_back(rec);
            ++pdecls->m_aclass.back().m_cRecord;
        }
    }
    return fOk;
}
