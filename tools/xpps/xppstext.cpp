#include "tools/xpps/xppstext.h"

#include "ne/core/hashname.h"
#include "ne/reflect/nametable.h"
#include "ne/script/splicetype.h"
#include "ne/script/spliceverify.h"
#include "tools/spliceasm/spliceasm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr uint32_t kcbCodeFrame = 256;
constexpr uint32_t kcbCodeLocals = 256;

bool FValue(const std::string &str, uint64_t *pu)
{
    if (str.compare(0, 5, "hash:") == 0) {
        *pu = uint64_t(HashName(str.c_str() + 5));
        return true;
    }
    char *pchEnd = nullptr;
    errno = 0;
    if (!str.empty() && str[0] == '-') {
        *pu = uint64_t(std::strtoll(str.c_str(), &pchEnd, 0));
    } else {
        *pu = std::strtoull(str.c_str(), &pchEnd, 0);
    }
    return !str.empty() && *pchEnd == '\0' && errno == 0;
}

struct SParser
{
    SXppsPack *ppack;
    std::string strFolder;
    std::string strError;
    int iLine = 0;
    SXppsSection *psection = nullptr;
    size_t ibCursor = 0;
    bool fLink = false;
    uint32_t offsetLink = 0;
    std::vector<std::pair<int32_t, std::vector<uint32_t>>> ailnk;
    std::vector<std::pair<uint32_t, uint64_t>> acid;
    std::vector<SXppsCall> anative;
    std::vector<SXppsCode> acode;

    bool FFail(const std::string &str)
    {
        strError = "line " + std::to_string(iLine) + ": " + str;
        return false;
    }

    void Put(uint64_t u, int cb)
    {
        XppsPutAt(&psection->bytes, ibCursor, u, cb);
        ibCursor += size_t(cb);
    }

    bool FCode(const std::vector<std::string> &atok)
    {
        std::ifstream in(strFolder + "/" + atok[1]);
        if (!in)
            return FFail("cannot read \"" + atok[1] + "\"");
        std::stringstream ss;
        ss << in.rdbuf();
        CSpliceAsmImage image;
        std::string strAsm;
        if (!FSpliceAssembleUnlinked(ss.str(), &image, &strAsm))
            return FFail(atok[1] + ": " + strAsm);
        SXppsCode code{0, uint32_t(image.Cb()), kcbCodeFrame, kcbCodeLocals};
        for (size_t i = 2; i + 1 < atok.size(); i += 2) {
            uint64_t u;
            if (!FValue(atok[i + 1], &u))
                return FFail("bad value \"" + atok[i + 1] + "\"");
            (atok[i] == "frame" ? code.cbFrame : code.cbLocals) = uint32_t(u);
        }
        ibCursor = (ibCursor + 15) & ~size_t(15); // code is laid out 16-aligned
        code.offset = psection->offset + uint32_t(ibCursor);
        psection->bytes.resize(std::max(psection->bytes.size(), ibCursor), '\0');
        psection->bytes.replace(ibCursor, std::min(image.Cb(), psection->bytes.size() - ibCursor),
                                reinterpret_cast<const char *>(image.PbCode()), image.Cb());
        for (const auto &site : image.m_arynative) {
            SXppsCall call{code.offset + site.ibInsn, 0, site.hash, {}, {}};
            if (!FXppsLinkTypeOf(site.typeResult, &call.typeResult))
                return FFail("a native's result type has no name");
            for (const auto &arg : site.aryarg) {
                SXppsLinkArg linkarg{{}, arg.first};
                if (!FXppsLinkTypeOf(arg.second, &linkarg.type))
                    return FFail("a native's argument type has no name");
                call.aarg.push_back(linkarg);
            }
            anative.push_back(call);
        }
        ibCursor += image.Cb();
        acode.push_back(code);
        return true;
    }

    bool FLine(const std::vector<std::string> &atok)
    {
        const std::string &op = atok[0];
        std::vector<uint64_t> au;
        for (size_t i = 1; i < atok.size() && op != "code" && op != "cid" && op != "f32"; ++i) {
            uint64_t u;
            if (!FValue(atok[i], &u))
                return FFail("bad value \"" + atok[i] + "\"");
            au.push_back(u);
        }
        if (op == "kind") {
            if (au.size() != 1 || au[0] > 35)
                return FFail("kind takes one value, 0 to 35");
            ppack->kind = int16_t(au[0]);
            return true;
        }
        if (op == "section" || op == "link") {
            if (au.size() != (op == "link" ? 1u : 2u))
                return FFail(op + " takes " + (op == "link" ? "an offset" : "a kind and an offset"));
            if (fLink)
                return FFail("sections after the link section");
            ppack->asection.push_back({uint8_t(op == "link" ? 2 : au[0]), uint32_t(au.back()), {}, {}});
            psection = &ppack->asection.back();
            ibCursor = 0;
            fLink = op == "link";
            offsetLink = uint32_t(au.back());
            return true;
        }
        if (op == "group") {
            if (au.size() < 2)
                return FFail("group takes a first object and a count");
            ppack->agroup.push_back({int32_t(au[0]), int32_t(au[1]), int16_t(au.size() > 2 ? au[2] : 0)});
            return true;
        }
        if (op == "ilnk") {
            if (au.size() < 2)
                return FFail("ilnk takes a type and places");
            ailnk.push_back({int32_t(au[0]), std::vector<uint32_t>(au.begin() + 1, au.end())});
            return true;
        }
        if (op == "cid") {
            uint64_t place;
            if (atok.size() != 3 || !FValue(atok[1], &place))
                return FFail("cid takes a place and a class name");
            acid.push_back({uint32_t(place), uint64_t(HashName(atok[2].c_str()))});
            return true;
        }
        if (!psection || fLink)
            return FFail("\"" + op + "\" outside a data section");
        if (op == "u8" || op == "u16" || op == "u32" || op == "u64") {
            const int cb = op == "u8" ? 1 : op == "u16" ? 2 : op == "u32" ? 4 : 8;
            for (uint64_t u : au)
                Put(u, cb);
        } else if (op == "f32") {
            for (size_t i = 1; i < atok.size(); ++i) {
                const float fl = std::strtof(atok[i].c_str(), nullptr);
                uint32_t u;
                std::memcpy(&u, &fl, 4);
                Put(u, 4);
            }
        } else if (op == "zero" && au.size() == 1) {
            for (uint64_t i = 0; i < au[0]; ++i)
                Put(0, 1);
        } else if (op == "align" && au.size() == 1 && au[0] > 0) {
            while (ibCursor % au[0])
                Put(0, 1);
        } else if (op == "at" && au.size() == 1) {
            ibCursor = size_t(au[0]);
            psection->bytes.resize(std::max(psection->bytes.size(), ibCursor), '\0');
        } else if (op == "fixup" && au.size() >= 2) {
            psection->afixup.push_back(
                {uint8_t(au[0]), uint32_t(au[1]), uint32_t(au.size() > 2 ? au[2] : 0)});
        } else if (op == "code" && atok.size() >= 2) {
            return FCode(atok);
        } else {
            return FFail("unknown statement \"" + op + "\"");
        }
        return true;
    }
};

} // namespace

bool FXppsLinkTypeOf(int32_t type, SXppsLinkType *ptype)
{
    *ptype = SXppsLinkType{};
    if (type == kSpliceTypeVoid)
        return true; // hash 0 is no name: a void result
    const int32_t index = type & kSpliceTypeClassMask;
    int32_t centry = 0;
    const SNameHashEntry *aentry = PNameHashEntries(&centry);
    for (int32_t i = 0; i < centry; ++i) {
        if (aentry[i].value != index || IFromNameHash(uint64_t(aentry[i].hash)) != index)
            continue;
        ptype->category = uint8_t((type & kSpliceTypeKindMask) >> 12);
        ptype->fList = (type & kSpliceTypeListBit) ? 1 : 0;
        ptype->fRemote = (type & kSpliceTypeRemoteBit) ? 1 : 0;
        ptype->hashType = uint64_t(aentry[i].hash);
        return true;
    }
    return false;
}

bool FXppsParse(const std::string &strText, const std::string &strFolder, SXppsPack *ppack,
                std::string *pstrError)
{
    SParser parser;
    parser.ppack = ppack;
    parser.strFolder = strFolder;
    std::istringstream in(strText);
    std::string strLine;
    ppack->asection.reserve(64);
    while (std::getline(in, strLine)) {
        ++parser.iLine;
        strLine = strLine.substr(0, strLine.find('#'));
        std::istringstream ss(strLine);
        std::vector<std::string> atok;
        for (std::string tok; ss >> tok;)
            atok.push_back(tok);
        if (atok.empty())
            continue;
        if (ppack->asection.size() >= 64 && (atok[0] == "section" || atok[0] == "link"))
            return *pstrError = "too many sections", false;
        if (!parser.FLine(atok)) {
            *pstrError = parser.strError;
            return false;
        }
    }
    const bool fLinkData = !parser.ailnk.empty() || !parser.acid.empty() || !parser.anative.empty();
    if (fLinkData && !parser.fLink) {
        *pstrError = "links or code without a link section";
        return false;
    }
    if (parser.fLink) {
        CXppsLinkStream stream;
        if (!parser.ailnk.empty())
            stream.Ilnk(parser.ailnk);
        if (!parser.acid.empty())
            stream.Cid(parser.acid);
        if (!parser.anative.empty())
            stream.Splp({}, {}, parser.anative);
        if (!parser.acode.empty())
            stream.Code(parser.acode);
        SXppsSection &link = ppack->asection.back();
        link.bytes = stream.Finish();
        link.afixup = {{0, parser.offsetLink}};
    }
    return true;
}

uint64_t SXppsFileView::Rd(const std::string &bytes, uint64_t ib, int cb) const
{
    uint64_t u = 0;
    if (ib + uint64_t(cb) > bytes.size())
        return 0;
    for (int i = cb - 1; i >= 0; --i)
        u = (u << 8) | uint8_t(bytes[size_t(ib) + size_t(i)]);
    return u;
}

bool FXppsFileView(const std::string &bytes, SXppsFileView *pview, std::string *pstrError)
{
    SXppsFileView &v = *pview;
    if (bytes.size() < 192) {
        *pstrError = "shorter than a pack header";
        return false;
    }
    v.ibToc = v.Rd(bytes, 24, 4), v.cbToc = v.Rd(bytes, 28, 4), v.ibData = v.Rd(bytes, 40, 4),
    v.cbData = v.Rd(bytes, 44, 4);
    if (v.ibToc + v.cbToc > bytes.size() || v.cbToc < 48 || v.ibData + v.cbData > bytes.size()) {
        *pstrError = "the header's areas run past the file";
        return false;
    }
    v.csection = v.Rd(bytes, v.ibToc + 8, 4), v.cfixup = v.Rd(bytes, v.ibToc + 24, 4),
    v.cgroup = v.Rd(bytes, v.ibToc + 40, 4);
    if (48 + v.csection * 40 + v.cfixup * 12 + v.cgroup * 12 > v.cbToc) {
        *pstrError = "the contents' counts do not fit";
        return false;
    }
    v.ibFixups = v.ibToc + 48 + v.csection * 40;
    return true;
}

bool FXppsDump(const std::string &bytes, std::string *pstrOut, std::string *pstrError)
{
    SXppsFileView view;
    if (!FXppsFileView(bytes, &view, pstrError))
        return false;
    auto rd = [&bytes, &view](size_t ib, int cb) { return view.Rd(bytes, ib, cb); };
    const uint64_t ibToc = view.ibToc, cbToc = view.cbToc, ibData = view.ibData, cbData = view.cbData;
    const uint64_t csection = view.csection, cfixup = view.cfixup, cgroup = view.cgroup;
    char sz[256];
    std::string &out = *pstrOut;
    std::snprintf(sz, sizeof(sz), "kind %d  toc %llu+%llu  data %llu+%llu\n", int(int16_t(rd(6, 2))),
                  (unsigned long long)ibToc, (unsigned long long)cbToc, (unsigned long long)ibData,
                  (unsigned long long)cbData);
    out += sz;
    const size_t ibFixups = size_t(ibToc + 48 + csection * 40);
    for (uint64_t i = 0; i < csection; ++i) {
        const size_t ib = size_t(ibToc + 48 + i * 40);
        const uint64_t kind = rd(ib, 1), cb = rd(ib + 4, 4), offset = rd(ib + 8, 4);
        const uint64_t ifixup = rd(ib + 24, 4), cfix = rd(ib + 32, 4);
        std::snprintf(sz, sizeof(sz), "section %llu kind %llu offset 0x%llx size %llu fixups %llu\n",
                      (unsigned long long)i, (unsigned long long)kind, (unsigned long long)offset,
                      (unsigned long long)cb, (unsigned long long)cfix);
        out += sz;
        for (uint64_t j = 0; j < cfix && ifixup + j < cfixup; ++j) {
            const size_t ibf = ibFixups + size_t((ifixup + j) * 12);
            const uint64_t target = rd(ibf + 4, 4);
            std::snprintf(sz, sizeof(sz), "  fixup type %llu target 0x%llx value %llu\n",
                          (unsigned long long)rd(ibf + 10, 1), (unsigned long long)target,
                          (unsigned long long)rd(ibf, 4));
            out += sz;
            // A link section's records start chunk streams: list their chunks.
            if (kind != 2 || target < offset || target >= offset + cb || offset + cb > cbData)
                continue;
            for (uint64_t ibc = ibData + target; ibc + 8 <= ibData + offset + cb;) {
                const uint64_t tag = rd(size_t(ibc), 4), cbc = rd(size_t(ibc + 4), 4);
                const char ach[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
                std::snprintf(sz, sizeof(sz), "    chunk \"%s\" %llu bytes\n", ach, (unsigned long long)cbc);
                out += sz;
                if (tag == kxppsTagEnd)
                    break;
                ibc += 8 + cbc;
            }
        }
    }
    const size_t ibGroups = ibFixups + size_t(cfixup * 12);
    for (uint64_t i = 0; i < cgroup; ++i) {
        const size_t ib = ibGroups + size_t(i * 12);
        std::snprintf(sz, sizeof(sz), "group %llu first %d count %d scope %d\n", (unsigned long long)i,
                      int32_t(rd(ib, 4)), int32_t(rd(ib + 4, 4)), int(int16_t(rd(ib + 8, 2))));
        out += sz;
    }
    return true;
}
