// nativegen: builds the global native table, its thunks, the body declarations and the
// call declarations of the bytecode assembler from the one declaration file.
//
// A declaration line (tokens separated by blanks, "#" starts a comment):
//   NAME RESULT BODY [PARAM ...] [key=0xHASH] [result=counted]
//   RESULT   a type, with "(layout)" after Struct or list<Struct>: a layout name or 0x hash
//   BODY     a body function (its first argument is the global native context), "~" or
//            "~Name" while the body is not built (calls link as unknown), or a constant stub:
//            stub:none, stub:false, stub:true, stub:0, stub:1, stub:-1 (defaults are still written)
//   PARAM    NAME:TYPE or NAME:TYPE=DEFAULT (NAME "_" when the native names none); optional
//            parameters follow the required ones. Defaults: numbers, true/false, nil, enum
//            value names, (x,y,z,w), hash(name)
//   key=     the 64-bit key compiled code links against, when it is not the name's hash
//   result=counted  the body hands its object result back with a reference of its own, which
//            the thunk drops once the result slot holds the object
// A line "include HEADER" names a header the thunks need: the complete class of an object
// result (the thunk converts it to its CBasic base).
// Types are script type names: primitives, OID/TBID/ANID, enum tags and class names of the
// reflection tables, list<T>.

#include "ne/core/hashname.h"
#include "tools/common/declreader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kEnumBit = 0x1000;
constexpr int32_t kClassBit = 0x2000;
constexpr int32_t kIdBit = 0x3000;
constexpr int32_t kListBit = 0x8000;

const char *const kapszPrimitive[] = {"void",    "bool",  "int",  "float",  "Point",  "Vector",    "MATRIX",
                                      "CID",     "CClq",  "CLm",  "CSmp",   "CSmpa",  "SMapRange", "SRgba",
                                      "string",  "CSysTime", "Proc", "NULL", "Variant", "Method", "COft",
                                      "Struct",  "Address", "Interface", "UserEnum"};
const char *const kapszId[] = {"OID", "TBID", "ANID"};

// Value kinds of the primitives (list results name their element's kind).
const int kavkPrimitive[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 27, 17, 23, 19, 22, 20, 21, 24, 255, 26, 2};
constexpr int kVarkOid = 7;
constexpr int kVarkEnum = 18;
constexpr int kVarkObject = 26;

std::string Trim(const std::string &str)
{
    size_t ib = str.find_first_not_of(" \t\r");
    if (ib == std::string::npos)
        return "";
    size_t ie = str.find_last_not_of(" \t\r");
    return str.substr(ib, ie - ib + 1);
}

struct SReflect
{
    std::map<std::string, int> mapClass;
    std::map<std::string, int> mapEnum;
    std::map<int, std::map<std::string, int64_t>> mapEnumValue; // type -> name -> value
};

enum Form
{
    kFormVoid,
    kFormBool,
    kFormInt, // int, enums, CID, CSysTime, UserEnum
    kFormFloat,
    kFormVec, // Point, Vector, CClq, CLm
    kFormSmp, // CSmp, CSmpa
    kFormMapRange,
    kFormMatrix,
    kFormRgba,
    kFormString,
    kFormVariant,
    kFormProc,
    kFormId,
    kFormObject,
    kFormStruct,
    kFormList,
    kFormPtr, // NULL, COft, Address, Interface
};

struct SType
{
    std::string strName; // as written
    int32_t code = 0;
    Form form = kFormVoid;
    std::string strClass;    // kFormObject: the class
    int iEnum = -1;          // an enum's type
    int vkElement = 0;       // kFormList: the element's kind
    std::string strElemCpp;  // kFormList: the view's element type
    int cb = 0, cbAlign = 1; // in the block
};

struct SParam
{
    std::string strName;
    SType type;
    bool fOptional = false;
    std::string strDefault;
};

struct SRow
{
    int iLine = 0;
    std::string strName;
    uint64_t hash = 0;
    SType typeResult;
    int64_t hashStruct = -1;
    std::vector<SParam> aryParam;
    std::string strBody; // "" when not built
    std::string strConst;
    bool fResultCounted = false;
};

class CGen
{
public:
    bool FLoadReflect(const std::string &strDir);
    bool FLoadDecl(const std::string &strPath);
    bool FWrite(const std::string &strDir);

private:
    bool FFail(int iLine, const std::string &str)
    {
        std::fprintf(stderr, "%s:%d: %s\n", m_strPath.c_str(), iLine, str.c_str());
        return false;
    }
    bool FType(int iLine, const std::string &str, SType *ptype);
    bool FDefault(int iLine, const SParam &param, std::string *pstrCode);
    std::string StrCppArg(const SType &type) const;
    std::string StrThunk(const SRow &row, const std::string &strFn);
    std::string StrProto(const SRow &row, bool fNames = true) const;

    SReflect m_reflect;
    std::string m_strPath;
    std::vector<SRow> m_aryRow;
    std::vector<std::string> m_arystrInclude;
};

bool CGen::FLoadReflect(const std::string &strDir)
{
    const std::regex reClass(R"(^CLASS\((\d+),\s*-?\d+,\s*\d+,\s*(\w+),)");
    const std::regex reEnum(R"(^ENUM_TYPE\((\d+),\s*(\w+),)");
    const std::regex reValue(R"(^ENUM_(?:VALUE|FLAG)\((\d+),\s*(-?(?:0x)?[0-9a-fA-F]+),\s*\"(\w+)\")");
    for (const char *psz : {"classes_basic.inc", "classes_data.inc", "classes_fx.inc", "enumtypes.inc",
                            "enumvalues.inc", "enumflags.inc"}) {
        std::ifstream in(strDir + "/" + psz);
        if (!in) {
            std::fprintf(stderr, "nativegen: cannot read %s/%s\n", strDir.c_str(), psz);
            return false;
        }
        std::string str;
        std::smatch m;
        while (std::getline(in, str)) {
            if (std::regex_search(str, m, reClass))
                m_reflect.mapClass[m[2]] = std::stoi(m[1]);
            else if (std::regex_search(str, m, reEnum))
                m_reflect.mapEnum[m[2]] = std::stoi(m[1]);
            else if (std::regex_search(str, m, reValue))
                m_reflect.mapEnumValue[std::stoi(m[1])].emplace(m[3], std::stoll(m[2], nullptr, 0));
        }
    }
    return !m_reflect.mapClass.empty() && !m_reflect.mapEnum.empty();
}

bool CGen::FType(int iLine, const std::string &strIn, SType *ptype)
{
    std::string str = Trim(strIn);
    ptype->strName = str;
    if (str.rfind("list<", 0) == 0 && str.back() == '>') {
        SType typeElem;
        if (!FType(iLine, str.substr(5, str.size() - 6), &typeElem))
            return false;
        ptype->code = kListBit | typeElem.code;
        ptype->form = kFormList;
        ptype->cb = ptype->cbAlign = 8;
        switch (typeElem.form) {
        case kFormBool: ptype->strElemCpp = "bool"; break;
        case kFormInt: ptype->strElemCpp = "int32_t"; break;
        case kFormFloat: ptype->strElemCpp = "float"; break;
        case kFormVec: ptype->strElemCpp = "SVec4"; break;
        case kFormId: ptype->strElemCpp = "uint64_t"; break;
        case kFormObject: ptype->strElemCpp = typeElem.strClass + " *"; break;
        case kFormStruct: ptype->strElemCpp = "CSpliceStruct *"; break;
        case kFormString: ptype->strElemCpp = "CStr"; break;
        default: return FFail(iLine, "unsupported list element " + typeElem.strName);
        }
        ptype->vkElement = typeElem.form == kFormObject  ? kVarkObject
                           : typeElem.form == kFormId    ? kVarkOid + (typeElem.code & 0xfff)
                           : typeElem.iEnum >= 0         ? kVarkEnum
                                                         : kavkPrimitive[typeElem.code];
        return true;
    }
    for (int i = 0; i < int(std::size(kapszPrimitive)); ++i) {
        if (str != kapszPrimitive[i])
            continue;
        static const Form s_aform[] = {kFormVoid,  kFormBool,   kFormInt,     kFormFloat,  kFormVec,
                                       kFormVec,   kFormMatrix, kFormInt,     kFormVec,    kFormVec,
                                       kFormSmp,   kFormSmp,    kFormMapRange, kFormRgba,  kFormString,
                                       kFormInt,   kFormProc,   kFormPtr,     kFormVariant, kFormVoid,
                                       kFormPtr,   kFormStruct, kFormPtr,     kFormPtr,    kFormInt};
        static const int s_acb[] = {0, 1, 4, 4, 16, 16, 64, 4, 16, 16, 16, 16, 16, 4, 8, 4, 24, 8, 16, 0, 8, 8, 8, 8, 4};
        static const int s_acbAlign[] = {1, 1, 4, 4, 16, 16, 16, 4, 16, 16, 16, 16, 4, 1, 8, 4, 8, 8, 8, 1, 8, 8, 8, 8, 4};
        ptype->code = i;
        ptype->form = s_aform[i];
        ptype->cb = s_acb[i];
        ptype->cbAlign = s_acbAlign[i];
        return true;
    }
    for (int i = 0; i < int(std::size(kapszId)); ++i) {
        if (str == kapszId[i]) {
            ptype->code = kIdBit | i;
            ptype->form = kFormId;
            ptype->cb = ptype->cbAlign = 8;
            return true;
        }
    }
    if (auto it = m_reflect.mapEnum.find(str); it != m_reflect.mapEnum.end()) {
        ptype->code = kEnumBit | it->second;
        ptype->form = kFormInt;
        ptype->iEnum = it->second;
        ptype->cb = ptype->cbAlign = 4;
        return true;
    }
    if (auto it = m_reflect.mapClass.find(str); it != m_reflect.mapClass.end()) {
        ptype->code = kClassBit | it->second;
        ptype->form = kFormObject;
        ptype->strClass = str;
        ptype->cb = ptype->cbAlign = 8;
        return true;
    }
    return FFail(iLine, "unknown type " + str);
}

std::string StrFloat(double d)
{
    char sz[64];
    std::snprintf(sz, sizeof(sz), "%.9gf", d);
    std::string str = sz;
    if (str.find_first_of(".e") == std::string::npos && str.find("inf") == std::string::npos)
        str.insert(str.size() - 1, ".0");
    return str;
}

// The C++ expression that writes the default into the slot at pb + ib.
bool CGen::FDefault(int iLine, const SParam &param, std::string *pstrCode)
{
    const std::string &str = param.strDefault;
    const SType &type = param.type;
    const bool fNil = str == "nil";
    std::smatch m;
    switch (type.form) {
    case kFormBool:
        if (str != "true" && str != "false")
            return FFail(iLine, "bad bool default " + str);
        *pstrCode = "NativeBlock::Put<bool>(pb + IB, " + str + ");";
        return true;
    case kFormInt: {
        int64_t n = 0;
        if (fNil)
            n = -1;
        else if (std::regex_match(str, std::regex(R"(-?(0x[0-9a-fA-F]+|\d+))")))
            n = std::stoll(str, nullptr, 0);
        else if (type.iEnum >= 0) {
            const auto &map = m_reflect.mapEnumValue[type.iEnum];
            auto it = map.find(str);
            if (it != map.end())
                n = it->second;
            else if (str == "None")
                n = 0;
            else
                return FFail(iLine, "unknown value " + str + " of " + type.strName);
        } else
            return FFail(iLine, "bad int default " + str);
        *pstrCode = "NativeBlock::Put<int32_t>(pb + IB, int32_t(" + std::to_string(n) + "));";
        return true;
    }
    case kFormFloat:
        *pstrCode = "NativeBlock::Put<float>(pb + IB, " + StrFloat(std::strtod(str.c_str(), nullptr)) + ");";
        return true;
    case kFormVec:
    case kFormSmp: {
        if (!std::regex_match(str, m, std::regex(R"(\(([^,]+),([^,]+),([^,]+),([^,]+)\))")))
            return FFail(iLine, "bad vector default " + str);
        *pstrCode = "NativeBlock::Put<SVec4>(pb + IB, SVec4{";
        for (int i = 1; i <= 4; ++i)
            *pstrCode += StrFloat(std::strtod(m[i].str().c_str(), nullptr)) + (i < 4 ? ", " : "});");
        return true;
    }
    case kFormRgba:
        *pstrCode = "NativeBlock::Put<uint32_t>(pb + IB, uint32_t(" + str + "u));";
        return true;
    case kFormId:
        if (fNil || str == "-1")
            *pstrCode = "NativeBlock::Put<uint64_t>(pb + IB, ~uint64_t(0));";
        else if (std::regex_match(str, m, std::regex(R"(hash\((\w+)\))")))
            *pstrCode = "NativeBlock::Put<uint64_t>(pb + IB, uint64_t(" +
                        std::to_string(uint64_t(HashName(m[1].str().c_str()))) + "ull));";
        else
            return FFail(iLine, "bad id default " + str);
        return true;
    case kFormObject:
    case kFormList:
    case kFormStruct:
    case kFormPtr:
        if (!fNil)
            return FFail(iLine, "bad default " + str);
        *pstrCode = "NativeBlock::Put<void *>(pb + IB, nullptr);";
        return true;
    case kFormVariant:
        if (str != "void")
            return FFail(iLine, "bad Variant default " + str);
        *pstrCode = "std::memset(pb + IB, 0, 16);";
        return true;
    default:
        return FFail(iLine, "no default for " + type.strName);
    }
}

bool CGen::FLoadDecl(const std::string &strPath)
{
    m_strPath = strPath;
    SDeclFile file;
    std::string strError;
    if (!FReadDeclFile(strPath, &file, &strError)) {
        std::fprintf(stderr, "nativegen: %s\n", strError.c_str());
        return false;
    }
    std::set<uint64_t> setHash;
    for (const SDeclLine &line : file.m_aline) {
        const int iLine = line.m_iLine;
        const std::vector<std::string> &asTok = line.m_asToken;
        if (asTok.size() == 2 && asTok[0] == "include") {
            m_arystrInclude.push_back(asTok[1]);
            continue;
        }
        if (asTok.size() < 3)
            return FFail(iLine, "expected NAME RESULT BODY [PARAM ...] [key=0xHASH]");
        SRow row;
        row.iLine = iLine;
        row.strName = asTok[0];
        row.hash = uint64_t(HashName(row.strName.c_str()));
        std::string strResult = asTok[1];
        std::smatch m;
        if (std::regex_match(strResult, m, std::regex(R"((.*>|Struct)\((\w+)\))"))) {
            strResult = m[1];
            const std::string strLayout = m[2];
            row.hashStruct = strLayout.rfind("0x", 0) == 0 ? int64_t(std::stoull(strLayout, nullptr, 16))
                                                           : HashName(strLayout.c_str());
        }
        if (!FType(iLine, strResult, &row.typeResult))
            return false;
        const std::string &strBody = asTok[2];
        if (strBody.rfind("stub:", 0) == 0)
            row.strConst = strBody.substr(5);
        else if (strBody[0] != '~')
            row.strBody = strBody;
        if (!row.strBody.empty() && !std::regex_match(row.strBody, std::regex(R"([A-Za-z_]\w*)")))
            return FFail(iLine, "a body is a plain function name: " + row.strBody);
        for (size_t i = 3; i < asTok.size(); ++i) {
            const std::string &strTok = asTok[i];
            const size_t ichColon = strTok.find(':');
            const size_t ichEq = strTok.find('=');
            if (ichColon == std::string::npos || (ichEq != std::string::npos && ichEq < ichColon)) {
                std::string_view key, value;
                if (FSplitDeclField(strTok, &key, &value) && key == "result" && value == "counted") {
                    if (row.typeResult.form != kFormObject)
                        return FFail(iLine, "result=counted needs an object result");
                    row.fResultCounted = true;
                    continue;
                }
                if (!FSplitDeclField(strTok, &key, &value) || key != "key")
                    return FFail(iLine, "expected a parameter NAME:TYPE[=DEFAULT], key=0xHASH or result=counted: " +
                                            strTok);
                row.hash = std::stoull(std::string(value), nullptr, 0);
                continue;
            }
            SParam param;
            param.strName = strTok.substr(0, ichColon);
            std::string strType = strTok.substr(ichColon + 1);
            if (ichEq != std::string::npos) {
                param.fOptional = true;
                param.strDefault = strTok.substr(ichEq + 1);
                strType = strTok.substr(ichColon + 1, ichEq - ichColon - 1);
            }
            if (!FType(iLine, strType, &param.type))
                return false;
            if (!param.fOptional && !row.aryParam.empty() && row.aryParam.back().fOptional)
                return FFail(iLine, "a required parameter follows an optional one");
            row.aryParam.push_back(param);
        }
        if (row.aryParam.size() > 32)
            return FFail(iLine, "more than 32 parameters");
        if (!setHash.insert(row.hash).second)
            return FFail(iLine, "duplicate name hash of " + row.strName);
        m_aryRow.push_back(row);
    }
    return true;
}

// The body's parameter type for an argument.
std::string CGen::StrCppArg(const SType &type) const
{
    switch (type.form) {
    case kFormBool: return "bool";
    case kFormInt: return "int32_t";
    case kFormFloat: return "float";
    case kFormVec: return "const SVec4 &";
    case kFormSmp: return "const SApproachParams &";
    case kFormMapRange: return "const SRemap &";
    case kFormMatrix: return "const SXform &";
    case kFormRgba: return "SRgba";
    case kFormString: return "const CStr &";
    case kFormVariant: return "const CVariant &";
    case kFormProc: return "const CLambda &";
    case kFormId: return "uint64_t";
    case kFormObject: return type.strClass + " *";
    case kFormStruct: return "CSpliceStruct *";
    case kFormList: return "const SListView<" + type.strElemCpp + "> *";
    default: return "void *";
    }
}

// Results written through the slot's address rather than returned.
bool FResultByAddress(Form form)
{
    return form == kFormVec || form == kFormSmp || form == kFormMapRange || form == kFormMatrix ||
           form == kFormRgba || form == kFormVariant || (form == kFormInt && false);
}

std::string StrOutType(const SType &type)
{
    switch (type.form) {
    case kFormVec: return "SVec4 *";
    case kFormSmp: return "SApproachParams *";
    case kFormMapRange: return "SRemap *";
    case kFormMatrix: return "SXform *";
    case kFormRgba: return "SRgba *";
    case kFormVariant: return "CVariant *";
    default: return "";
    }
}

bool FSysTime(const SType &type)
{
    return type.code == 15;
}

std::string StrReturnType(const SType &type)
{
    if (FResultByAddress(type.form) || FSysTime(type))
        return "void";
    switch (type.form) {
    case kFormVoid: return "void";
    case kFormBool: return "bool";
    case kFormInt: return "int32_t";
    case kFormFloat: return "float";
    case kFormId: return "uint64_t";
    case kFormObject: return type.strClass + " *";
    case kFormStruct: return "CSpliceStruct *";
    case kFormList: return "CSpliceList *";
    case kFormString: return "CStr";
    default: return "void *";
    }
}

std::string CGen::StrProto(const SRow &row, bool fNames) const
{
    std::string str = StrReturnType(row.typeResult) + " " + row.strBody + "(const CGlobalNativeCtx *pctx";
    if (FSysTime(row.typeResult))
        str += ", int32_t *presult";
    else if (FResultByAddress(row.typeResult.form))
        str += ", " + StrOutType(row.typeResult) + "presult";
    for (const SParam &param : row.aryParam) {
        std::string strName = param.strName == "_" || !fNames ? "" : param.strName;
        str += ", " + StrCppArg(param.type) + (strName.empty() || StrCppArg(param.type).back() == '&' ||
                                                      StrCppArg(param.type).back() == '*'
                                                  ? ""
                                                  : " ") +
               strName;
    }
    return str + ")";
}

std::string StrReplace(std::string str, const std::string &strFrom, const std::string &strTo)
{
    for (size_t ich = str.find(strFrom); ich != std::string::npos; ich = str.find(strFrom, ich + strTo.size()))
        str.replace(ich, strFrom.size(), strTo);
    return str;
}

// A thunk's text around its statements: the block is named only when they use it.
std::string StrThunkText(const std::string &strFn, const SRow &row, const std::string &strBody)
{
    const bool fBlock = strBody.find("pb") != std::string::npos;
    const bool fMask = std::any_of(row.aryParam.begin(), row.aryParam.end(), [](const SParam &p) { return p.fOptional; });
    std::string str = "void " + strFn + "(void *, void *" + (fBlock ? "pv" : "") + ", uint32_t" + (fMask ? " grf" : "") +
                      ")\n{\n";
    if (fBlock)
        str += "    uint8_t *pb = static_cast<uint8_t *>(pv);\n";
    return str + strBody + "}\n";
}

// The thunk's text with FN for its name; "" when the row has no body.
std::string CGen::StrThunk(const SRow &row, const std::string &strFn)
{
    if (row.strBody.empty() && row.strConst.empty())
        return "";
    std::vector<int> aryib;
    int ib = row.typeResult.cb;
    for (const SParam &param : row.aryParam) {
        ib = (ib + param.type.cbAlign - 1) / param.type.cbAlign * param.type.cbAlign;
        aryib.push_back(ib);
        ib += param.type.cb;
    }
    std::ostringstream out;
    for (size_t i = 0; i < row.aryParam.size(); ++i) {
        const SParam &param = row.aryParam[i];
        if (!param.fOptional)
            continue;
        std::string strCode;
        if (!FDefault(row.iLine, param, &strCode))
            return "!";
        out << "    if (!(grf & (1u << " << i << ")))\n        "
            << StrReplace(strCode, "IB", std::to_string(aryib[i])) << "\n";
    }
    const SType &res = row.typeResult;
    if (!row.strConst.empty()) {
        const std::string &c = row.strConst;
        if (res.form == kFormVoid) {
            if (c != "none")
                return "!";
        } else if (res.form == kFormBool && (c == "false" || c == "true"))
            out << "    NativeBlock::Put<bool>(pb, " << c << ");\n";
        else if (res.form == kFormInt && (c == "0" || c == "-1" || c == "1"))
            out << "    NativeBlock::Put<int32_t>(pb, " << c << ");\n";
        else if (res.form == kFormFloat && c == "0")
            out << "    NativeBlock::Put<float>(pb, 0.0f);\n";
        else if (res.form == kFormId && c == "-1")
            out << "    NativeBlock::Put<uint64_t>(pb, ~uint64_t(0));\n";
        else if (res.form == kFormVec && c == "0")
            out << "    NativeBlock::Put<SVec4>(pb, SVec4{0.0f, 0.0f, 0.0f, 0.0f});\n";
        else if (res.form == kFormObject && c == "0")
            out << "    NativeBlock::StoreObject(pb, nullptr);\n";
        else
            return "!";
        return StrThunkText(strFn, row, out.str());
    }
    std::string strCall = row.strBody + "(&g_globalNativeCtx";
    if (FSysTime(res))
        strCall += ", NativeBlock::Out<int32_t>(pb)";
    else if (FResultByAddress(res.form))
        strCall += ", NativeBlock::Out<" + StrOutType(res).substr(0, StrOutType(res).size() - 2) + ">(pb)";
    for (size_t i = 0; i < row.aryParam.size(); ++i) {
        const SType &type = row.aryParam[i].type;
        const std::string strAt = "pb + " + std::to_string(aryib[i]);
        std::string strArg = StrCppArg(type);
        if (type.form == kFormList) {
            // The body reads the view through a pointer; the view lives for the call.
            const std::string strView = "view" + std::to_string(i);
            out << "    const SListView<" << type.strElemCpp << "> " << strView << " = NativeBlock::List<"
                << type.strElemCpp << ">(" << strAt << ");\n";
            strCall += ", &" + strView;
        }
        else if (strArg.back() == '&')
            strCall += ", NativeBlock::Ref<" + Trim(strArg.substr(6, strArg.size() - 7)) + ">(" + strAt + ")";
        else
            strCall += ", NativeBlock::Val<" + strArg + ">(" + strAt + ")";
    }
    strCall += ")";
    switch (res.form) {
    case kFormVoid:
        out << "    " << strCall << ";\n";
        break;
    case kFormObject:
        out << (row.fResultCounted ? "    NativeBlock::StoreObjectCounted(pb, " : "    NativeBlock::StoreObject(pb, ")
            << strCall << ");\n";
        break;
    case kFormList:
        out << "    NativeBlock::StoreList(pb, " << strCall << ", vark(" << res.vkElement << "));\n";
        break;
    case kFormStruct:
        out << "    NativeBlock::StoreStruct(pb, " << strCall << ");\n";
        break;
    case kFormString:
        out << "    NativeBlock::StoreString(pb, " << strCall << ");\n";
        break;
    default:
        if (FResultByAddress(res.form) || FSysTime(res))
            out << "    " << strCall << ";\n";
        else
            out << "    NativeBlock::Put<" << StrReturnType(res) << ">(pb, " << strCall << ");\n";
        break;
    }
    return StrThunkText(strFn, row, out.str());
}

std::string StrHex(uint64_t n)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "0x%016llxull", static_cast<unsigned long long>(n));
    return sz;
}

bool FWriteIfChanged(const std::string &strPath, const std::string &strText)
{
    std::ifstream in(strPath, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == strText)
            return true;
    }
    std::ofstream out(strPath, std::ios::binary);
    out << strText;
    return bool(out);
}

bool CGen::FWrite(const std::string &strDir)
{
    const std::string strHeader = "// Generated by nativegen from the native declaration file; do not edit.\n";
    // Thunks: identical ones are shared.
    std::map<std::string, std::string> mapThunkByText;
    std::vector<std::string> aryThunkOfRow;
    std::ostringstream thunks;
    thunks << strHeader << "#include \"ne/natives/nativebodies.h\"\n#include \"ne/natives/nativeblock.h\"\n"
           << "#include \"ne/natives/nativethunks.h\"\n#include \"ne/core/str.h\"\n#include \"ne/math/scalar.h\"\n"
           << "#include \"ne/math/spring.h\"\n#include \"ne/math/vec.h\"\n#include \"ne/math/xform.h\"\n"
           << "#include \"ne/script/variant.h\"\n";
    for (const std::string &strInclude : m_arystrInclude)
        thunks << "#include \"" << strInclude << "\"\n";
    thunks << "\n#include <cstring>\n\n";
    for (const SRow &row : m_aryRow) {
        std::string strText = StrThunk(row, "FN");
        if (strText == "!")
            return FFail(row.iLine, "cannot build the thunk of " + row.strName);
        if (strText.empty()) {
            aryThunkOfRow.push_back("");
            continue;
        }
        auto it = mapThunkByText.find(strText);
        if (it == mapThunkByText.end()) {
            const std::string strFn = "NativeThunk_" + row.strName;
            it = mapThunkByText.emplace(strText, strFn).first;
            thunks << StrReplace(strText, "void FN(", "void " + strFn + "(") << "\n";
        }
        aryThunkOfRow.push_back(it->second);
    }
    std::ostringstream decls;
    decls << strHeader << "#pragma once\n\n#include <cstdint>\n\n";
    for (const auto &[strText, strFn] : mapThunkByText)
        decls << "void " << strFn << "(void *, void *, uint32_t);\n";

    // Body declarations, each once; rows sharing a body must agree on it.
    std::map<std::string, std::string> mapProto, mapShape;
    std::set<std::string> setClass;
    for (const SRow &row : m_aryRow) {
        if (row.strBody.empty())
            continue;
        mapProto.emplace(row.strBody, StrProto(row));
        auto [itShape, fNewShape] = mapShape.emplace(row.strBody, StrProto(row, false));
        if (!fNewShape && itShape->second != StrProto(row, false))
            return FFail(row.iLine, "body " + row.strBody + " declared two ways");
        auto note = [&](const SType &type) {
            if (type.form == kFormObject)
                setClass.insert(type.strClass);
            if (type.form == kFormList && type.strElemCpp.back() == '*' && type.strElemCpp.rfind("CSplice", 0) != 0)
                setClass.insert(type.strElemCpp.substr(0, type.strElemCpp.size() - 2));
        };
        note(row.typeResult);
        for (const SParam &param : row.aryParam)
            note(param.type);
    }
    std::ostringstream bodies;
    bodies << strHeader << "#pragma once\n\n#include \"ne/natives/nativeblock.h\"\n#include \"ne/natives/nativeentry.h\"\n\n"
           << "#include <cstdint>\n\nstruct SApproachParams;\nstruct SRemap;\nstruct SVec4;\nstruct SXform;\n"
           << "struct CLambda;\nclass CSpliceList;\nclass CSpliceStruct;\nclass CStr;\nclass CVariant;\n";
    for (const std::string &strClass : setClass)
        bodies << "class " << strClass << ";\n";
    bodies << "\n";
    for (const auto &[strBody, strProto] : mapProto)
        bodies << strProto << ";\n";

    std::ostringstream table;
    table << strHeader << "#include \"ne/natives/nativeentry.h\"\n#include \"ne/natives/nativethunks.h\"\n"
          << "#include \"ne/symbols/builtinsymbol.h\"\n\nnamespace {\n\nconstexpr SSpliceParam s_aparam[] = {\n";
    std::vector<int> aryiParam;
    int cParam = 0;
    for (const SRow &row : m_aryRow) {
        aryiParam.push_back(cParam);
        for (const SParam &param : row.aryParam) {
            const uint64_t hash = param.strName == "_" ? 0 : uint64_t(HashName(param.strName.c_str()));
            table << "    {-1, " << StrHex(hash) << ", " << param.type.code << "}, // " << row.strName << " "
                  << param.strName << "\n";
            ++cParam;
        }
    }
    if (cParam == 0)
        table << "    {-1, 0, 0},\n";
    table << "};\n\nconstexpr SSpliceSignature s_asig[] = {\n";
    for (size_t i = 0; i < m_aryRow.size(); ++i) {
        const SRow &row = m_aryRow[i];
        int cRequired = 0;
        while (cRequired < int(row.aryParam.size()) && !row.aryParam[size_t(cRequired)].fOptional)
            ++cRequired;
        table << "    {" << row.aryParam.size() << ", " << cRequired << ", "
              << (row.aryParam.empty() ? std::string("nullptr") : "s_aparam + " + std::to_string(aryiParam[i]))
              << "},\n";
    }
    table << "};\n\n} // namespace\n\nconst SNativeEntry g_aNativeEntry[] = {\n";
    for (size_t i = 0; i < m_aryRow.size(); ++i) {
        const SRow &row = m_aryRow[i];
        table << "    {" << StrHex(row.hash) << ", "
              << (aryThunkOfRow[i].empty() ? std::string("nullptr") : "&" + aryThunkOfRow[i]) << ", 0, "
              << row.typeResult.code << ", " << row.hashStruct << (row.hashStruct == -1 ? "" : "ll")
              << ", &s_asig[" << i << "]},\n";
    }
    table << "};\nconst uint32_t g_cNativeEntry = " << m_aryRow.size() << ";\n\n"
          << "const char *const g_apszNativeName[] = {\n";
    for (const SRow &row : m_aryRow)
        table << "    \"" << row.strName << "\",\n";
    table << "};\n";

    // The assembler's call declarations: name, binding key, result code, then name hash and code
    // per parameter.
    std::ostringstream asmdecl;
    asmdecl << strHeader;
    for (const SRow &row : m_aryRow) {
        asmdecl << "NATIVE_DECL(\"" << row.strName << "\", " << StrHex(row.hash) << ", "
                << row.typeResult.code;
        for (const SParam &param : row.aryParam)
            asmdecl << ", " << StrHex(param.strName == "_" ? 0 : uint64_t(HashName(param.strName.c_str()))) << ", "
                    << param.type.code;
        asmdecl << ")\n";
    }

    return FWriteIfChanged(strDir + "/nativetable.cpp", table.str()) &&
           FWriteIfChanged(strDir + "/nativethunks.cpp", thunks.str()) &&
           FWriteIfChanged(strDir + "/ne/natives/nativethunks.h", decls.str()) &&
           FWriteIfChanged(strDir + "/ne/natives/nativebodies.h", bodies.str()) &&
           FWriteIfChanged(strDir + "/nativedecl.inc", asmdecl.str());
}

void Usage()
{
    std::printf("usage: nativegen DECLFILE REFLECTDIR OUTDIR\n"
                "Reads the global native declarations and the reflection tables and writes the\n"
                "native table, the thunks, the body declarations and the assembler's call\n"
                "declarations into OUTDIR (files are rewritten only when they change).\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage();
        return 0;
    }
    if (argc != 4) {
        Usage();
        return 2;
    }
    CGen gen;
    if (!gen.FLoadReflect(argv[2]) || !gen.FLoadDecl(argv[1]))
        return 1;
    std::string strOut = argv[3];
    std::error_code ec;
    std::filesystem::create_directories(strOut + "/ne/natives", ec);
    if (ec) {
        std::fprintf(stderr, "nativegen: cannot create %s\n", strOut.c_str());
        return 1;
    }
    if (!gen.FWrite(strOut)) {
        std::fprintf(stderr, "nativegen: cannot write %s\n", strOut.c_str());
        return 1;
    }
    return 0;
}
