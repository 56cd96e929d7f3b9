#include "tools/xpps/xppswriter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kcbHeader = 184;
constexpr uint32_t kibToc = 192;
constexpr uint32_t kcbTocFixed = 48;
constexpr uint32_t kcbSection = 40;
constexpr uint32_t kcbFixup = 12;
constexpr uint32_t kcbGroup = 12;

uint32_t RoundUp16(uint64_t cb)
{
    return uint32_t((cb + 15) & ~uint64_t(15));
}

void PutType(std::string *pbytes, const SXppsLinkType &type)
{
    XppsPut(pbytes, type.category, 1);
    XppsPut(pbytes, type.fList, 1);
    XppsPut(pbytes, type.fRemote, 1);
}

} // namespace

void XppsPut(std::string *pbytes, uint64_t u, int cb)
{
    for (int i = 0; i < cb; ++i, u >>= 8)
        pbytes->push_back(char(u & 0xff));
}

void XppsPutAt(std::string *pbytes, size_t ib, uint64_t u, int cb)
{
    if (pbytes->size() < ib + size_t(cb))
        pbytes->resize(ib + size_t(cb), '\0');
    for (int i = 0; i < cb; ++i, u >>= 8)
        (*pbytes)[ib + size_t(i)] = char(u & 0xff);
}

bool FXppsWrite(const SXppsPack &pack, std::string *pbytes, std::string *pstrError)
{
    if (pack.kind < 0 || pack.kind > 35) {
        *pstrError = "pack kind outside 0..35";
        return false;
    }
    uint64_t offsetEnd = 0;
    uint32_t cfixup = 0;
    for (size_t i = 0; i < pack.asection.size(); ++i) {
        const SXppsSection &section = pack.asection[i];
        if (section.offset < offsetEnd) {
            *pstrError = "section " + std::to_string(i) + " overlaps or precedes the one before";
            return false;
        }
        offsetEnd = uint64_t(section.offset) + section.bytes.size();
        for (const SXppsFixup &fixup : section.afixup) {
            if (fixup.type != 9 && (fixup.target < section.offset || fixup.target >= offsetEnd)) {
                *pstrError =
                    "fix-up target " + std::to_string(fixup.target) + " outside section " + std::to_string(i);
                return false;
            }
        }
        cfixup += uint32_t(section.afixup.size());
    }
    const uint32_t csection = uint32_t(pack.asection.size());
    const uint32_t cgroup = uint32_t(pack.agroup.size());
    const uint32_t cbToc = kcbTocFixed + csection * kcbSection + cfixup * kcbFixup + cgroup * kcbGroup;
    const uint32_t ibData = RoundUp16(uint64_t(kibToc) + cbToc);

    std::string &bytes = *pbytes;
    bytes.assign(ibData, '\0');
    XppsPutAt(&bytes, 6, uint16_t(pack.kind), 2);
    XppsPutAt(&bytes, 24, kibToc, 4);
    XppsPutAt(&bytes, 28, cbToc, 4);
    XppsPutAt(&bytes, 40, ibData, 4);
    XppsPutAt(&bytes, 44, uint32_t(offsetEnd), 4);

    size_t ib = kibToc;
    XppsPutAt(&bytes, ib + 8, csection, 4);
    XppsPutAt(&bytes, ib + 24, cfixup, 4);
    XppsPutAt(&bytes, ib + 40, cgroup, 4);
    ib += kcbTocFixed;
    uint32_t ifixup = 0;
    for (const SXppsSection &section : pack.asection) {
        XppsPutAt(&bytes, ib + 0, section.kind, 1);
        XppsPutAt(&bytes, ib + 4, section.bytes.size(), 4);
        XppsPutAt(&bytes, ib + 8, section.offset, 4);
        XppsPutAt(&bytes, ib + 24, ifixup, 4);
        XppsPutAt(&bytes, ib + 32, section.afixup.size(), 4);
        ifixup += uint32_t(section.afixup.size());
        ib += kcbSection;
    }
    for (const SXppsSection &section : pack.asection) {
        for (const SXppsFixup &fixup : section.afixup) {
            XppsPutAt(&bytes, ib + 0, fixup.value, 4);
            XppsPutAt(&bytes, ib + 4, fixup.target, 4);
            XppsPutAt(&bytes, ib + 10, fixup.type, 1);
            ib += kcbFixup;
        }
    }
    for (const SXppsGroup &group : pack.agroup) {
        XppsPutAt(&bytes, ib + 0, uint32_t(group.iFirst), 4);
        XppsPutAt(&bytes, ib + 4, uint32_t(group.cObject), 4);
        XppsPutAt(&bytes, ib + 8, uint16_t(group.scope), 2);
        ib += kcbGroup;
    }
    bytes.resize(size_t(ibData) + offsetEnd, '\0');
    for (const SXppsSection &section : pack.asection)
        bytes.replace(size_t(ibData) + section.offset, section.bytes.size(), section.bytes);
    (void)kcbHeader;
    return true;
}

std::vector<int16_t> XppsOffsetWords(const std::vector<uint32_t> &aplace)
{
    std::vector<int16_t> aw;
    int64_t base = -1;
    int64_t last = -1;
    for (size_t i = 0; i < aplace.size();) {
        const uint32_t place = aplace[i];
        const int64_t window = int64_t(place >> 17) << 17;
        if (window != base) {
            aw.push_back(int16_t(0xc000 | (place >> 17)));
            base = window;
        }
        if (last >= 0 && place == last + 8 && window == ((last + 8) >> 17 << 17)) {
            size_t n = 0;
            while (i + n < aplace.size() && n < 0x3fff && aplace[i + n] == uint64_t(last) + 8 * (n + 1))
                ++n;
            aw.push_back(int16_t(0x8000 | n));
            last += int64_t(8 * n);
            i += n;
            continue;
        }
        aw.push_back(int16_t((place - base) / 4));
        last = place;
        ++i;
    }
    return aw;
}

void CXppsLinkStream::Raw(uint32_t tag, const std::string &payload)
{
    XppsPut(&m_bytes, tag, 4);
    const size_t cbPadded = (payload.size() + 7) & ~size_t(7);
    XppsPut(&m_bytes, cbPadded, 4);
    m_bytes += payload;
    m_bytes.append(cbPadded - payload.size(), '\0');
}

void CXppsLinkStream::Cid(const std::vector<std::pair<uint32_t, uint64_t>> &aplace)
{
    std::string payload;
    XppsPut(&payload, aplace.size(), 4);
    XppsPut(&payload, 0, 4);
    for (const auto &[place, hash] : aplace) {
        XppsPut(&payload, place, 4);
        XppsPut(&payload, 0, 4);
        XppsPut(&payload, hash, 8);
    }
    Raw(kxppsTagCid, payload);
}

void CXppsLinkStream::Otyp(const std::vector<SXppsOtyp> &aotyp)
{
    std::string payload;
    XppsPut(&payload, aotyp.size(), 4);
    XppsPut(&payload, 0, 4);
    for (const SXppsOtyp &otyp : aotyp) {
        XppsPut(&payload, otyp.place, 4);
        XppsPut(&payload, otyp.f16, 1);
        XppsPut(&payload, otyp.type.fList, 1);
        XppsPut(&payload, otyp.type.fRemote, 1);
        XppsPut(&payload, otyp.type.category, 1);
        XppsPut(&payload, otyp.type.hashType, 8);
    }
    Raw(kxppsTagOtyp, payload);
}

void CXppsLinkStream::Ilnk(const std::vector<std::pair<int32_t, std::vector<uint32_t>>> &agroup)
{
    std::string payload;
    std::vector<std::vector<int16_t>> aaw;
    for (const auto &group : agroup)
        aaw.push_back(XppsOffsetWords(group.second));
    XppsPut(&payload, agroup.size(), 4);
    for (size_t i = 0; i < agroup.size(); ++i) {
        XppsPut(&payload, uint32_t(agroup[i].first), 4);
        XppsPut(&payload, aaw[i].size(), 4);
    }
    for (const auto &aw : aaw) {
        for (int16_t w : aw)
            XppsPut(&payload, uint16_t(w), 2);
    }
    Raw(kxppsTagIlnk, payload);
}

void CXppsLinkStream::Xlnk(const std::vector<SXppsXlnk> &axlnk)
{
    std::string payload;
    XppsPut(&payload, axlnk.empty() ? 0 : 16, 4);
    XppsPut(&payload, 0, 4);
    XppsPut(&payload, axlnk.size(), 4);
    XppsPut(&payload, 0, 4);
    for (const SXppsXlnk &xlnk : axlnk) {
        payload.append(reinterpret_cast<const char *>(xlnk.abId), 16);
        XppsPut(&payload, xlnk.place, 4);
        XppsPut(&payload, uint32_t(xlnk.addend), 4);
    }
    Raw(kxppsTagXlnk, payload);
}

void CXppsLinkStream::Splp(const std::vector<SXppsMemberLink> &amember, const std::vector<SXppsCall> &asymbol,
                           const std::vector<SXppsCall> &anative)
{
    std::string payload;
    XppsPut(&payload, amember.size(), 4);
    XppsPut(&payload, asymbol.size(), 4);
    XppsPut(&payload, anative.size(), 4);
    XppsPut(&payload, 0, 4);
    std::string args;
    for (const SXppsMemberLink &member : amember) {
        XppsPut(&payload, member.place, 4);
        XppsPut(&payload, 0, 4);
        XppsPut(&payload, member.hashOwner, 8);
        XppsPut(&payload, member.hashMember, 8);
    }
    auto putArgs = [&args](const SXppsCall &call) {
        const size_t ib = args.size();
        for (const SXppsLinkArg &arg : call.aarg) {
            PutType(&args, arg.type);
            XppsPut(&args, 0, 5);
            XppsPut(&args, arg.type.hashType, 8);
            XppsPut(&args, arg.hashName, 8);
        }
        return uint32_t(ib);
    };
    // Symbol calls (48 bytes) name their owner class; native calls (40 bytes) do not.
    for (const std::vector<SXppsCall> *pacall : {&asymbol, &anative}) {
        for (const SXppsCall &call : *pacall) {
            XppsPut(&payload, call.place, 4);
            XppsPut(&payload, putArgs(call), 4);
            if (pacall == &asymbol)
                XppsPut(&payload, call.hashOwner, 8);
            XppsPut(&payload, call.hashName, 8);
            PutType(&payload, call.typeResult);
            XppsPut(&payload, 0, 5);
            XppsPut(&payload, call.typeResult.hashType, 8);
            XppsPut(&payload, call.aarg.size(), 1);
            XppsPut(&payload, 0, 7);
        }
    }
    payload += args;
    Raw(kxppsTagSplp, payload);
}

void CXppsLinkStream::Code(const std::vector<SXppsCode> &acode)
{
    std::string payload;
    XppsPut(&payload, acode.size(), 4);
    XppsPut(&payload, 0, 4);
    for (const SXppsCode &code : acode) {
        XppsPut(&payload, code.offset, 4);
        XppsPut(&payload, code.cb, 4);
        XppsPut(&payload, code.cbFrame, 4);
        XppsPut(&payload, code.cbLocals, 4);
    }
    Raw(kxppsTagCode, payload);
}

std::string CXppsLinkStream::Finish() const
{
    std::string bytes = m_bytes;
    XppsPut(&bytes, kxppsTagEnd, 4);
    XppsPut(&bytes, 0, 4);
    return bytes;
}

std::string XppsManifest(const std::vector<uint64_t> &ahashPack, const uint8_t abContentId[16],
                         int32_t cSecond)
{
    std::string bytes(reinterpret_cast<const char *>(abContentId), 16);
    XppsPut(&bytes, ahashPack.size(), 4);
    XppsPut(&bytes, uint32_t(cSecond), 4);
    std::vector<std::pair<uint64_t, uint16_t>> asorted;
    for (size_t i = 0; i < ahashPack.size(); ++i)
        asorted.push_back({ahashPack[i], uint16_t(i + 1)});
    std::sort(asorted.begin(), asorted.end());
    for (const auto &entry : asorted)
        XppsPut(&bytes, entry.first, 8);
    for (const auto &entry : asorted)
        XppsPut(&bytes, entry.second, 2);
    for (uint64_t hash : ahashPack)
        XppsPut(&bytes, hash, 8);
    bytes.append(ahashPack.size(), '\0');
    return bytes;
}
