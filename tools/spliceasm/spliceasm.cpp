#include "tools/spliceasm/spliceasm.h"

#include "ne/core/allocstack.h"
#include "ne/core/hashname.h"
#include "ne/file/packlinknative.h"
#include "ne/script/splicecallsite.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Names of the opcodes; an opcode that repeats another's meaning has only its number.
struct SMnemonic
{
    int op;
    const char *pszName;
};

// clang-format off
constexpr SMnemonic s_amnemonic[] = {
    {0, "nop"},          {1, "pushdata"},       {2, "pushbyte"},    {3, "argtolocal"}, {4, "initlocal"},
    {5, "poplocalinit"}, {6, "poplocal"},       {7, "ldlocal"},     {8, "scopeframe"}, {9, "scope"},
    {10, "endscope"},    {11, "skip8"},         {12, "droplocals"}, {13, "own"},       {19, "procbyname"},
    {27, "ncall"},       {28, "ncallpacked"},   {29, "callvar"},    {30, "gcall"},     {31, "gcallpacked"},
    {34, "callvarkind"}, {35, "pop"},           {36, "reserve"},    {37, "move"},      {38, "zero"},
    {39, "call"},        {40, "closure"},       {41, "ret"},        {42, "bropt"},     {43, "br"},
    {44, "brfalse"},     {45, "brfalsekeep"},   {46, "brtruekeep"}, {47, "switch"},    {48, "listloop"},
    {49, "listelem"},    {55, "iadd"},          {56, "fadd"},       {57, "timeaddf"},  {58, "vadd"},
    {60, "madd"},        {61, "isub"},          {62, "fsub"},       {63, "timesubf"},  {64, "timediff"},
    {65, "vsub"},        {68, "msub"},          {69, "ineg"},       {70, "fneg"},      {71, "vneg"},
    {73, "mneg"},        {74, "imul"},          {75, "fmul"},       {76, "vmulf"},     {77, "vmuldir"},
    {78, "vmulpoint"},   {79, "mmul"},          {80, "mmulf"},      {84, "idiv"},      {85, "fdiv"},
    {86, "vdivf"},       {87, "mdivf"},         {91, "irem"},       {92, "frem"},      {93, "ilt"},
    {94, "ile"},         {95, "igt"},           {96, "ige"},        {97, "ieq"},       {98, "ine"},
    {99, "eq8"},         {100, "ne8"},          {101, "flt"},       {102, "fle"},      {103, "fgt"},
    {104, "fge"},        {105, "feq"},          {106, "fne"},       {119, "beq"},      {120, "bne"},
    {121, "and"},        {122, "or"},           {123, "imax"},      {124, "fmax"},     {125, "vmax"},
    {127, "imin"},       {128, "fmin"},         {129, "vmin"},      {131, "not"},      {132, "bitnot"},
    {133, "pow"},        {138, "box"},          {139, "unbox"},     {140, "cast"},     {141, "casttag"},
    {142, "itof"},       {143, "itob"},         {144, "ftoi"},      {145, "btoi"},     {146, "narrow"},
    {147, "ptob"},       {150, "vlane"},        {151, "mrow"},      {152, "melem"},    {153, "elem4"},
    {155, "byteat"},     {169, "debugstr"},     {175, "finish"},    {176, "abort"},    {181, "packrgba"},
    {182, "skip12"},     {183, "skipdelegate"}, {186, "defer"},     {187, "enddefer"}, {188, "startthread"},
    {191, "nothread"},   {203, "countloop"},    {204, "countif"},   {205, "loopstep"}, {207, "st4local"},
    {212, "waitsignal"}, {220, "ldlocalown"},
    {14, "stmember"},    {15, "stmembertyped"}, {16, "ldmember"},   {17, "stvar"},     {18, "ldvar"},
    {23, "ldmember2"},   {25, "stmember2"},     {26, "stmembertyped2"}, {32, "ldvarkind"}, {33, "stvarkind"},
    {50, "listappendto"}, {51, "listfilterstep"}, {53, "listplus"}, {54, "listrest"},  {134, "assertclass"},
    {135, "assertclasslist"}, {136, "asserttag"}, {137, "asserttaglist"}, {148, "listat"}, {149, "listsetat"},
    {156, "listnew"},    {157, "listconst"},    {158, "listcount"}, {159, "listconcat"}, {160, "listhas"},
    {161, "listindexof"}, {162, "listshuffled"}, {163, "listrandom"}, {164, "listempty"}, {167, "ldfield"},
    {168, "stfield"},    {170, "streq"},        {171, "strne"},     {177, "zeromember"}, {178, "zeromember2"},
    {179, "skipmember"}, {180, "skipmember2"},  {192, "listappend"}, {193, "listappendlist"},
    {194, "listprepend"}, {195, "listprependlist"}, {196, "listinsert"}, {197, "listinsertlist"},
    {198, "listpoplast"}, {199, "listpopfirst"}, {200, "listshuffle"}, {202, "listremove"},
    {206, "listliteral"}, {208, "listensure"},  {209, "listremoverange"}, {210, "listslice"},
    {213, "structcopy"}, {214, "listcopy"},     {215, "listinrange"}, {216, "listtryat"},
    {172, "findbylink"}, {173, "findbyname"}, {174, "findbynamelist"}, {166, "structnew"},
    {20, "stacc"},       {21, "ldacc"},         {22, "ldaccrec"},   {24, "staccrec"},  {52, "listsorted"},
    {201, "listsort"},   {165, "oftnew"},       {217, "keyedentry"},
};
// clang-format on

// The natives as the table declares them: name, binding key, result code, then per parameter
// its name hash and type code.
struct SNativeDecl
{
    const char *pszName;
    uint64_t key;
    std::vector<uint64_t> aryn;
};
#define NATIVE_DECL(name, key, ...) {name, key, {__VA_ARGS__}},
const SNativeDecl s_anativedecl[] = {
#include "nativedecl.inc"
};
#undef NATIVE_DECL

const char *const s_apszPrimitive[] = {
    "void",    "bool",   "int",   "float",     "Point",   "Vector",    "MATRIX",   "CID",  "CClq",
    "CLm",     "CSmp",   "CSmpa", "SMapRange", "SRgba",   "string",    "CSysTime", "Proc", "NULL",
    "Variant", "Method", "COft",  "Struct",    "Address", "Interface", "UserEnum"};
const char *const s_apszIdKind[] = {"OID", "TBID", "ANID"};

// A type code from the assembler's type names; -1 when it does not parse.
int32_t TypeFromAsmName(const std::string &str)
{
    if (str.rfind("list:", 0) == 0) {
        const int32_t type = TypeFromAsmName(str.substr(5));
        return type < 0 ? -1 : type | 0x8000;
    }
    for (int32_t i = 0; i < int32_t(std::size(s_apszPrimitive)); ++i) {
        if (str == s_apszPrimitive[i])
            return i;
    }
    for (int32_t i = 0; i < int32_t(std::size(s_apszIdKind)); ++i) {
        if (str == s_apszIdKind[i])
            return 0x3000 | i;
    }
    char *pchEnd = nullptr;
    const long n = std::strtol(str.c_str(), &pchEnd, 0);
    return !str.empty() && !*pchEnd && n >= 0 && n <= 0xffff ? int32_t(n) : -1;
}

// A native call to link once the code is in place.
struct SNativeCall
{
    uint32_t ibInsn;
    uint64_t hash;
    int32_t typeResult;
    std::vector<SCallSiteEntry> aryarg;
};

struct SLine
{
    int iLine;
    std::vector<std::string> aryTok;
};

struct SFixup
{
    enum Kind
    {
        kYzRel,   // 16-bit distance of a label from the word
        kI16Rel,  // 16-bit distance of a label from the item
        kAbs64,   // label address
        kThunk64, // host thunk pointer
    } kind;
    uint32_t ib;     // where to write
    uint32_t ibFrom; // the distance's origin
    std::string strName;
    int iLine;
};

class CAssembler
{
public:
    CAssembler(const SSpliceAsmThunk *athunk, int cthunk, bool fAllowMissing, bool fLinkNatives = true)
        : m_athunk(athunk), m_cthunk(cthunk), m_fAllowMissing(fAllowMissing), m_fLinkNatives(fLinkNatives)
    {
    }

    bool FRun(const std::string &strText, CSpliceAsmImage *pimage, std::string *pstrError);

private:
    bool FStatement(const SLine &line);
    bool FInsn(const SLine &line, int op);
    bool FItem(const SLine &line);
    bool FNative(const SLine &line);
    bool FValue(const std::string &str, int64_t *pn) const;
    void AlignTo(uint32_t cb)
    {
        while (m_ary.size() % cb)
            m_ary.push_back(0);
    }
    void Put(uint64_t n, int cb)
    {
        for (int i = 0; i < cb; ++i)
            m_ary.push_back(uint8_t(n >> (8 * i)));
    }
    bool FFail(int iLine, const std::string &str)
    {
        m_strError = "line " + std::to_string(iLine) + ": " + str;
        return false;
    }

    const SSpliceAsmThunk *m_athunk;
    int m_cthunk;
    bool m_fAllowMissing;
    bool m_fLinkNatives;
    std::vector<uint8_t> m_ary;
    std::map<std::string, uint32_t> m_mapLabel;
    std::map<std::string, int64_t> m_mapSet;
    std::vector<SFixup> m_aryFixup;
    std::vector<uint32_t> m_aryibInsn;
    std::vector<SNativeCall> m_arynative;
    std::string m_strError;
};

std::vector<std::string> AryTokens(const std::string &strLine)
{
    std::vector<std::string> ary;
    std::string str = strLine.substr(0, strLine.find(';'));
    for (char &ch : str) {
        if (ch == ',' || ch == '\t' || ch == '\r')
            ch = ' ';
    }
    std::istringstream in(str);
    std::string tok;
    while (in >> tok)
        ary.push_back(tok);
    return ary;
}

bool CAssembler::FValue(const std::string &str, int64_t *pn) const
{
    auto it = m_mapSet.find(str);
    if (it != m_mapSet.end()) {
        *pn = it->second;
        return true;
    }
    if (str.empty())
        return false;
    char *pchEnd = nullptr;
    const bool fNeg = str[0] == '-';
    const char *psz = str.c_str() + (fNeg ? 1 : 0);
    if (!*psz)
        return false;
    errno = 0;
    const unsigned long long n = std::strtoull(psz, &pchEnd, 0);
    if (*pchEnd || errno)
        return false;
    *pn = fNeg ? -int64_t(n) : int64_t(n);
    return true;
}

bool CAssembler::FInsn(const SLine &line, int op)
{
    AlignTo(4);
    const uint32_t ibWord = uint32_t(m_ary.size());
    m_aryibInsn.push_back(ibWord);
    uint8_t ab[4] = {uint8_t(op), 0, 0, 0};
    for (size_t i = 1; i < line.aryTok.size(); ++i) {
        const std::string &tok = line.aryTok[i];
        const size_t ich = tok.find('=');
        if (ich == std::string::npos)
            return FFail(line.iLine, "operand \"" + tok + "\" is not x=, y=, z= or yz=");
        const std::string strKey = tok.substr(0, ich), strVal = tok.substr(ich + 1);
        if (strKey == "yz" && !strVal.empty() && strVal[0] == '@') {
            m_aryFixup.push_back({SFixup::kYzRel, ibWord + 2, ibWord, strVal.substr(1), line.iLine});
            continue;
        }
        int64_t n = 0;
        if (!FValue(strVal, &n))
            return FFail(line.iLine, "bad value \"" + strVal + "\"");
        if (strKey == "yz") {
            if (n < -32768 || n > 65535)
                return FFail(line.iLine, "yz out of range");
            ab[2] = uint8_t(n);
            ab[3] = uint8_t(n >> 8);
            continue;
        }
        const int ib = strKey == "x" ? 1 : strKey == "y" ? 2 : strKey == "z" ? 3 : -1;
        if (ib < 0)
            return FFail(line.iLine, "unknown operand \"" + strKey + "\"");
        if (n < -128 || n > 255)
            return FFail(line.iLine, strKey + " out of range");
        ab[ib] = uint8_t(n);
    }
    m_ary.insert(m_ary.end(), ab, ab + 4);
    return true;
}

bool CAssembler::FNative(const SLine &line)
{
    const std::vector<std::string> &aryTok = line.aryTok;
    if (aryTok.size() < 2 || m_aryibInsn.empty())
        return FFail(line.iLine, ".native needs a name and follows its call");
    SNativeCall call;
    call.ibInsn = m_aryibInsn.back();
    // A declared native links against its binding key, which need not be its name's hash.
    const uint64_t hashName = uint64_t(HashName(aryTok[1].c_str()));
    const SNativeDecl *pdecl = nullptr;
    for (const SNativeDecl &decl : s_anativedecl) {
        if (uint64_t(HashName(decl.pszName)) == hashName)
            pdecl = &decl;
    }
    call.hash = pdecl ? pdecl->key : hashName;
    int64_t grfMask = 0;
    size_t i = 2;
    if (i < aryTok.size() && aryTok[i].rfind("mask=", 0) == 0) {
        if (!FValue(aryTok[i].substr(5), &grfMask))
            return FFail(line.iLine, "bad mask");
        ++i;
    }
    if (i < aryTok.size() && aryTok[i] == "->") {
        if (i + 1 >= aryTok.size() || (call.typeResult = TypeFromAsmName(aryTok[i + 1])) < 0)
            return FFail(line.iLine, ".native: bad result type");
        for (i += 2; i < aryTok.size(); ++i) {
            const size_t ich = aryTok[i].find(':');
            const int32_t type = ich == std::string::npos ? -1 : TypeFromAsmName(aryTok[i].substr(ich + 1));
            if (type < 0)
                return FFail(line.iLine, ".native: bad argument \"" + aryTok[i] + "\"");
            const std::string strName = aryTok[i].substr(0, ich);
            call.aryarg.push_back({strName == "_" ? 0 : uint64_t(HashName(strName.c_str())), type, 0, 0});
        }
    } else if (i == aryTok.size()) {
        if (!pdecl)
            return FFail(line.iLine, ".native: \"" + aryTok[1] + "\" is not declared; give its declaration");
        call.typeResult = int32_t(pdecl->aryn[0]);
        for (size_t j = 1; j + 1 < pdecl->aryn.size(); j += 2)
            call.aryarg.push_back({uint64_t(pdecl->aryn[j]), int32_t(pdecl->aryn[j + 1]), 0, 0});
    } else {
        return FFail(line.iLine, ".native: expected mask= or ->");
    }
    AlignTo(8);
    Put(uint64_t(uint32_t(grfMask)), 8);
    Put(0, 8);
    m_arynative.push_back(call);
    return true;
}

bool CAssembler::FItem(const SLine &line)
{
    const std::string &strDir = line.aryTok[0];
    if (strDir == ".native")
        return FNative(line);
    struct SItem
    {
        const char *psz;
        int cb;
    };
    static const SItem s_aitem[] = {{".u8", 1},  {".u16", 2}, {".i16", 2}, {".u32", 4},
                                    {".i32", 4}, {".u64", 8}, {".i64", 8}, {".f32", 4}};
    if (strDir == ".align" || strDir == ".zero") {
        int64_t n = 0;
        if (line.aryTok.size() != 2 || !FValue(line.aryTok[1], &n) || n < 0 || n > 4096)
            return FFail(line.iLine, strDir + " needs one count");
        if (strDir == ".zero") {
            m_ary.resize(m_ary.size() + size_t(n));
        } else if (n > 16 || n == 0 || (n & (n - 1))) {
            return FFail(line.iLine, ".align takes 1, 2, 4, 8 or 16");
        } else {
            AlignTo(uint32_t(n));
        }
        return true;
    }
    if (strDir == ".set") {
        int64_t n = 0;
        if (line.aryTok.size() != 3 || !FValue(line.aryTok[2], &n))
            return FFail(line.iLine, ".set needs a name and a value");
        m_mapSet[line.aryTok[1]] = n;
        return true;
    }
    for (const SItem &item : s_aitem) {
        if (strDir != item.psz)
            continue;
        for (size_t i = 1; i < line.aryTok.size(); ++i) {
            const std::string &tok = line.aryTok[i];
            AlignTo(uint32_t(item.cb));
            const uint32_t ib = uint32_t(m_ary.size());
            if (item.cb == 8 && (tok[0] == '@' || tok[0] == '&')) {
                m_aryFixup.push_back(
                    {tok[0] == '@' ? SFixup::kAbs64 : SFixup::kThunk64, ib, ib, tok.substr(1), line.iLine});
                Put(0, 8);
            } else if (strDir == ".i16" && tok[0] == '@') {
                m_aryFixup.push_back({SFixup::kI16Rel, ib, ib, tok.substr(1), line.iLine});
                Put(0, 2);
            } else if (strDir == ".f32") {
                char *pchEnd = nullptr;
                const float r = std::strtof(tok.c_str(), &pchEnd);
                if (*pchEnd)
                    return FFail(line.iLine, "bad float \"" + tok + "\"");
                uint32_t n;
                std::memcpy(&n, &r, 4);
                Put(n, 4);
            } else {
                int64_t n = 0;
                if (!FValue(tok, &n))
                    return FFail(line.iLine, "bad value \"" + tok + "\"");
                Put(uint64_t(n), item.cb);
            }
        }
        return true;
    }
    return FFail(line.iLine, "unknown directive \"" + strDir + "\"");
}

bool CAssembler::FStatement(const SLine &line)
{
    std::vector<std::string> aryTok = line.aryTok;
    while (!aryTok.empty() && aryTok[0].back() == ':') {
        const std::string strLabel = aryTok[0].substr(0, aryTok[0].size() - 1);
        if (strLabel.empty() || m_mapLabel.count(strLabel))
            return FFail(line.iLine, "label \"" + strLabel + "\" defined twice or empty");
        m_mapLabel[strLabel] = uint32_t(m_ary.size());
        aryTok.erase(aryTok.begin());
    }
    if (aryTok.empty())
        return true;
    const SLine lineRest = {line.iLine, aryTok};
    if (aryTok[0][0] == '.')
        return FItem(lineRest);
    const int op = SpliceAsmOpcode(aryTok[0]);
    if (op < 0)
        return FFail(line.iLine, "unknown mnemonic \"" + aryTok[0] + "\"");
    return FInsn(lineRest, op);
}

bool CAssembler::FRun(const std::string &strText, CSpliceAsmImage *pimage, std::string *pstrError)
{
    std::istringstream in(strText);
    std::string strLine;
    int iLine = 0;
    bool fOk = true;
    while (fOk && std::getline(in, strLine)) {
        ++iLine;
        const std::vector<std::string> aryTok = AryTokens(strLine);
        if (!aryTok.empty())
            fOk = FStatement({iLine, aryTok});
    }
    AlignTo(4);
    if (fOk && m_ary.empty())
        fOk = FFail(iLine, "no code");
    uint8_t *pb = nullptr;
    if (fOk) {
        pb = static_cast<uint8_t *>(std::aligned_alloc(16, (m_ary.size() + 15) & ~size_t(15)));
        std::memcpy(pb, m_ary.data(), m_ary.size());
    }
    for (size_t i = 0; fOk && i < m_aryFixup.size(); ++i) {
        const SFixup &fix = m_aryFixup[i];
        uint64_t n = 0;
        if (fix.kind == SFixup::kThunk64) {
            const void *pv = nullptr;
            bool fFound = false;
            for (int j = 0; j < m_cthunk && !fFound; ++j) {
                if (fix.strName == m_athunk[j].pszName) {
                    pv = m_athunk[j].pv;
                    fFound = true;
                }
            }
            if (!fFound && !m_fAllowMissing)
                fOk = FFail(fix.iLine, "unknown thunk \"" + fix.strName + "\"");
            n = uint64_t(uintptr_t(pv));
        } else {
            auto it = m_mapLabel.find(fix.strName);
            if (it == m_mapLabel.end()) {
                fOk = FFail(fix.iLine, "unknown label \"" + fix.strName + "\"");
                break;
            }
            if (fix.kind == SFixup::kAbs64) {
                n = uint64_t(uintptr_t(pb + it->second));
            } else {
                const int64_t d = int64_t(it->second) - int64_t(fix.ibFrom);
                if (d < -32768 || d > 32767 || (fix.kind == SFixup::kYzRel && d % 4))
                    fOk = FFail(fix.iLine, "label \"" + fix.strName + "\" is out of reach");
                n = uint64_t(d);
            }
        }
        const int cb = fix.kind == SFixup::kYzRel || fix.kind == SFixup::kI16Rel ? 2 : 8;
        for (int j = 0; fOk && j < cb; ++j)
            pb[fix.ib + uint32_t(j)] = uint8_t(n >> (8 * j));
    }
    if (!fOk) {
        std::free(pb);
        *pstrError = m_strError;
        return false;
    }
    delete pimage->m_pallocLink;
    pimage->m_pallocLink = nullptr;
    pimage->m_arynative.clear();
    if (!m_arynative.empty() && m_fLinkNatives)
        pimage->m_pallocLink = new CAllocLinear;
    for (const SNativeCall &call : m_arynative) {
        if (m_fLinkNatives) {
            PackLinkResolveNative(pb + call.ibInsn, call.hash, call.typeResult, call.aryarg.data(),
                                  int32_t(call.aryarg.size()), pimage->m_pallocLink);
            continue;
        }
        CSpliceAsmImage::SNativeSite site{call.ibInsn, call.hash, call.typeResult, {}};
        for (const SCallSiteEntry &arg : call.aryarg)
            site.aryarg.push_back({arg.m_hash, arg.m_type});
        pimage->m_arynative.push_back(site);
    }
    std::free(pimage->m_pb);
    pimage->m_pb = pb;
    pimage->m_cb = m_ary.size();
    pimage->m_aryLabel.assign(m_mapLabel.begin(), m_mapLabel.end());
    pimage->m_aryibInsn = m_aryibInsn;
    return true;
}

} // namespace

CSpliceAsmImage::~CSpliceAsmImage()
{
    std::free(m_pb);
    delete m_pallocLink;
}

const uint8_t *CSpliceAsmImage::PbLabel(const char *pszLabel) const
{
    for (const auto &label : m_aryLabel) {
        if (label.first == pszLabel)
            return m_pb + label.second;
    }
    return nullptr;
}

bool FSpliceAssemble(const std::string &strText, const SSpliceAsmThunk *athunk, int cthunk,
                     CSpliceAsmImage *pimage, std::string *pstrError, bool fAllowMissingThunks)
{
    CAssembler as(athunk, cthunk, fAllowMissingThunks);
    return as.FRun(strText, pimage, pstrError);
}

bool FSpliceAssembleUnlinked(const std::string &strText, CSpliceAsmImage *pimage, std::string *pstrError)
{
    CAssembler as(nullptr, 0, true, false);
    return as.FRun(strText, pimage, pstrError);
}

int SpliceAsmOpcode(const std::string &strName)
{
    for (const SMnemonic &mn : s_amnemonic) {
        if (strName == mn.pszName)
            return mn.op;
    }
    if (strName.size() > 2 && strName.compare(0, 2, "op") == 0) {
        char *pchEnd = nullptr;
        const long n = std::strtol(strName.c_str() + 2, &pchEnd, 10);
        if (!*pchEnd && n >= 0 && n <= 255)
            return int(n);
    }
    return -1;
}

std::string SpliceAsmMnemonic(int op)
{
    for (const SMnemonic &mn : s_amnemonic) {
        if (mn.op == op)
            return mn.pszName;
    }
    return "op" + std::to_string(op);
}
