#include "ne/file/packlink.h"

#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/namedigest.h"
#include "ne/file/pack.h"
#include "ne/file/packformat.h"
#include "ne/file/packkind.h"
#include "ne/file/packlinknative.h"
#include "ne/file/packset.h"
#include "ne/reflect/nametable.h"
#include "ne/script/splicecallsite.h"
#include "ne/script/spliceverify.h"
#include "ne/symbols/builtinsymbol.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t ktagCid = 0x43494420;
constexpr uint32_t ktagOtyp = 0x4f545950;
constexpr uint32_t ktagIlnk = 0x494c4e4b;
constexpr uint32_t ktagXlnk = 0x584c4e4b;
constexpr uint32_t ktagSplp = 0x53504c50;
constexpr uint32_t ktagCode = 0x434f4445;
constexpr uint32_t ktagEnd = 0x454e4420;

constexpr uint64_t kcbCidRecord = 16;
constexpr uint64_t kcbOtypRecord = 16;
constexpr uint64_t kcbXlnkRecord = 24;
constexpr uint64_t kcbMemberLink = 24;
constexpr uint64_t kcbSymbolCall = 48;
constexpr uint64_t kcbNativeCall = 40;
constexpr uint64_t kcbArgRecord = 24;
constexpr uint64_t kcbCodeRecord = 16;
constexpr uint64_t kcbExportEntry = 32;
constexpr uint64_t kcbExportBucket = 16;
constexpr int32_t kcArgMax = 32;
constexpr uint8_t kopSymbolCallSite = 28;

template <typename T> T Rd(const uint8_t *pb)
{
    T t;
    std::memcpy(&t, pb, sizeof(T));
    return t;
}

template <typename T> void Wr(uint8_t *pb, T t)
{
    std::memcpy(pb, &t, sizeof(T));
}

uint8_t *PbAlign8(uint8_t *pb)
{
    return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(pb) + 7) & ~uintptr_t(7));
}

bool FRefuse(const CPack *ppack, const char *pszWhat)
{
    qv::LogChannel("QvStorage", "Pack %s: link data refused: %s\n", ppack->m_strName.Psz(), pszWhat);
    return false;
}

// A chunk's payload with its bounds.
struct SPayload
{
    uint8_t *pb;
    uint64_t cb;
};

bool LinkCid(CPack *ppack, SPayload payload)
{
    if (payload.cb < 8)
        return FRefuse(ppack, "class-id chunk too short");
    const uint32_t c = Rd<uint32_t>(payload.pb);
    if (uint64_t(c) > (payload.cb - 8) / kcbCidRecord)
        return FRefuse(ppack, "class-id count");
    int32_t isection = -1;
    for (uint32_t i = 0; i < c; ++i) {
        const uint8_t *pbRecord = payload.pb + 8 + i * kcbCidRecord;
        if (uint8_t *pbPlace = static_cast<uint8_t *>(ppack->PvOffset(Rd<uint32_t>(pbRecord), 4, &isection)))
            Wr<int32_t>(pbPlace, IFromNameHash(Rd<uint64_t>(pbRecord + 8)));
    }
    return true;
}

bool LinkOtyp(CPack *ppack, SPayload payload)
{
    if (payload.cb < 8)
        return FRefuse(ppack, "type chunk too short");
    const int32_t c = Rd<int32_t>(payload.pb);
    if (c < 0 || uint64_t(c) > (payload.cb - 8) / kcbOtypRecord)
        return FRefuse(ppack, "type count");
    int32_t isection = -1;
    for (int32_t i = 0; i < c; ++i) {
        const uint8_t *pbRecord = payload.pb + 8 + uint64_t(i) * kcbOtypRecord;
        const bool f16 = pbRecord[4] != 0;
        uint8_t *pbPlace =
            static_cast<uint8_t *>(ppack->PvOffset(Rd<uint32_t>(pbRecord), f16 ? 2 : 4, &isection));
        if (!pbPlace)
            continue;
        const splicetype type =
            TypeCodeFromLink(pbRecord[7], Rd<uint64_t>(pbRecord + 8), pbRecord[5], pbRecord[6]);
        if (f16)
            Wr<uint16_t>(pbPlace, type == kSpliceTypeNil ? uint16_t(0xffff) : uint16_t(type));
        else
            Wr<int32_t>(pbPlace, type);
    }
    return true;
}

void LinkInternalPlace(CPack *ppack, int32_t type, int64_t place, int32_t *pisection)
{
    const uint64_t cbPlace = type == 4 ? 4 : 8;
    if (type == 2 || type < 0 || type > 4)
        return;
    uint8_t *pbPlace = static_cast<uint8_t *>(ppack->PvOffset(place, cbPlace, pisection));
    if (!pbPlace)
        return;
    const uint32_t v = Rd<uint32_t>(pbPlace);
    int32_t isectionTarget = -1;
    const uint64_t address = reinterpret_cast<uint64_t>(ppack->PvOffset(v, 1, &isectionTarget));
    switch (type) {
    case 0:
    case 3:
        Wr<uint64_t>(pbPlace, address);
        break;
    case 1: // a texture handle's field: written as two halves, the place is only 4-aligned
        Wr<uint32_t>(pbPlace, uint32_t(address));
        Wr<uint32_t>(pbPlace + 4, uint32_t(address >> 32));
        break;
    case 4:
        Wr<uint32_t>(pbPlace, uint32_t(address >> 8));
        break;
    default:
        break;
    }
}

} // namespace

bool PackLinkInternal(CPack *ppack, uint8_t *pbPayload, uint64_t cbPayload)
{
    const SPayload payload{pbPayload, cbPayload};
    if (payload.cb < 4)
        return FRefuse(ppack, "internal-link chunk too short");
    const int32_t cgroup = Rd<int32_t>(payload.pb);
    if (cgroup < 0 || uint64_t(cgroup) > (payload.cb - 4) / 8)
        return FRefuse(ppack, "internal-link group count");
    const uint8_t *pbWords = payload.pb + 4 + uint64_t(cgroup) * 8;
    const uint8_t *pbEnd = payload.pb + payload.cb;
    int32_t isection = -1;
    for (int32_t g = 0; g < cgroup; ++g) {
        const int32_t type = Rd<int32_t>(payload.pb + 4 + uint64_t(g) * 8);
        const int32_t cw = Rd<int32_t>(payload.pb + 8 + uint64_t(g) * 8);
        if (cw < 0 || uint64_t(cw) * 2 > uint64_t(pbEnd - pbWords))
            return FRefuse(ppack, "internal-link stream length");
        std::vector<int16_t> aw;
        aw.resize(size_t(cw));
        if (cw > 0) // an empty group has no buffer to copy into
            std::memcpy(aw.data(), pbWords, size_t(cw) * 2);
        SPackOffsetList list(aw.data(), aw.data() + aw.size());
        for (int32_t place = list.Next(); place >= 0; place = list.Next())
            LinkInternalPlace(ppack, type, place, &isection);
        pbWords += uint64_t(cw) * 2;
    }
    return true;
}

namespace {

bool LinkXlnk(CPack *ppack, SPayload payload)
{
    if (payload.cb < 16)
        return FRefuse(ppack, "external-link chunk too short");
    const int32_t ibRecords = Rd<int32_t>(payload.pb);
    const int32_t c = Rd<int32_t>(payload.pb + 8);
    if (ibRecords == 0 || c <= 0)
        return true;
    if (ibRecords < 16 || (ibRecords & 3) || uint64_t(ibRecords) > payload.cb ||
        uint64_t(c) > (payload.cb - uint64_t(ibRecords)) / kcbXlnkRecord)
        return FRefuse(ppack, "external-link records");
    uint8_t *pbRecords = payload.pb + ibRecords;
    Wr<uint64_t>(payload.pb, reinterpret_cast<uint64_t>(pbRecords));
    const CPack *appackExporter[2] = {g_packset.m_ppackKind18, g_packset.m_ppackKind2};
    int32_t isection = -1;
    for (int32_t i = 0; i < c; ++i) {
        const uint8_t *pbRecord = pbRecords + uint64_t(i) * kcbXlnkRecord;
        uint8_t *pbPlace = static_cast<uint8_t *>(ppack->PvOffset(Rd<uint32_t>(pbRecord + 16), 8, &isection));
        if (!pbPlace)
            continue;
        void *pv = nullptr;
        for (const CPack *ppackExporter : appackExporter) {
            if (!pv && ppackExporter && ppackExporter->m_pvExportTable)
                pv = ExportTableFind(ppackExporter, ppackExporter->m_pvExportTable, pbRecord);
        }
        const int32_t addend = Rd<int32_t>(pbRecord + 20);
        Wr<uint64_t>(pbPlace, pv ? reinterpret_cast<uint64_t>(pv) + uint64_t(int64_t(addend)) : 0);
    }
    return true;
}

// The argument entries of a call from its records in the argument area.
bool FCallArgs(const SPayload &args, uint32_t ib, uint8_t cArg, SCallSiteEntry *aentry)
{
    if (cArg > kcArgMax || uint64_t(ib) + uint64_t(cArg) * kcbArgRecord > args.cb)
        return false;
    for (uint8_t i = 0; i < cArg; ++i) {
        const uint8_t *pbArg = args.pb + ib + uint64_t(i) * kcbArgRecord;
        aentry[i] = {Rd<uint64_t>(pbArg + 16),
                     TypeCodeFromLink(pbArg[0], Rd<uint64_t>(pbArg + 8), pbArg[1], pbArg[2]), 0, 0};
    }
    return true;
}

// The call instruction at a place, with room for its mask and handler slots.
uint8_t *PbCallInsn(CPack *ppack, uint32_t place, int32_t *pisection)
{
    return static_cast<uint8_t *>(ppack->PvOffset(place, 24, pisection));
}

void LinkSymbolCall(CPack *ppack, const uint8_t *pbCall, const SPayload &args, int32_t *pisection)
{
    if (uint8_t *pbInsn = PbCallInsn(ppack, Rd<uint32_t>(pbCall), pisection))
        PackLinkResolveSymbol(pbInsn, pbCall, args.pb, args.cb, ppack);
}

} // namespace

void PackLinkResolveSymbol(uint8_t *pbInsn, const uint8_t *pbCall, uint8_t *pbArgs, uint64_t cbArgs,
                           CPack *ppack)
{
    const SPayload args{pbArgs, cbArgs};
    SCallSiteEntry aentry[kcArgMax];
    const uint8_t cArg = pbCall[40];
    if (!FCallArgs(args, Rd<uint32_t>(pbCall + 4), cArg, aentry)) {
        FRefuse(ppack, "symbol call arguments");
        pbInsn[0] = 176; // never runs
        return;
    }
    uint8_t *pbQ = PbAlign8(pbInsn + 1);
    const int32_t row = IFromNameHash(Rd<uint64_t>(pbCall + 8));
    const uint64_t hash = Rd<uint64_t>(pbCall + 16);
    const SBuiltinSymbol *psym =
        row >= 0 && row < kcClassRecord ? PBuiltinSymbolFind(row, hash, kgrfScopeLink) : nullptr;
    const PfnSpliceNative pfn = psym ? psym->m_pfnNative : nullptr;
    Wr(pbQ + 8, pfn);
    const splicetype typeDeclared =
        TypeCodeFromLink(pbCall[24], Rd<uint64_t>(pbCall + 32), pbCall[25], pbCall[26]);
    const bool fBound = psym && !(psym->m_symf & SYMF_Unbindable) && (psym->m_symf & SYMF_Method);
    SCallSite *psite = BuildCallSite(hash, fBound, typeDeclared, aentry, cArg,
                                     fBound ? splicetype(psym->m_splicetype) : typeDeclared,
                                     fBound ? psym->m_pSignature : nullptr, &ppack->m_allocMisc, Rd<uint32_t>(pbQ));
    if (!psite)
        return;
    psite->m_grfSupplied = Rd<uint32_t>(pbQ);
    pbInsn[0] = kopSymbolCallSite;
    Wr(pbQ, psite);
}

namespace {

void LinkNativeCall(CPack *ppack, const uint8_t *pbCall, const SPayload &args, int32_t *pisection)
{
    uint8_t *pbInsn = PbCallInsn(ppack, Rd<uint32_t>(pbCall), pisection);
    if (!pbInsn)
        return;
    SCallSiteEntry aentry[kcArgMax];
    const uint8_t cArg = pbCall[32];
    if (!FCallArgs(args, Rd<uint32_t>(pbCall + 4), cArg, aentry)) {
        FRefuse(ppack, "native call arguments");
        pbInsn[0] = 176;
        return;
    }
    const splicetype typeDeclared =
        TypeCodeFromLink(pbCall[16], Rd<uint64_t>(pbCall + 24), pbCall[17], pbCall[18]);
    if (!PackLinkResolveNative(pbInsn, Rd<uint64_t>(pbCall + 8), typeDeclared, aentry, cArg,
                               &ppack->m_allocMisc))
        pbInsn[0] = 176; // no record could be had: the call must not run unbound
}

} // namespace

bool PackLinkScript(CPack *ppack, uint8_t *pbPayload, uint64_t cbPayload)
{
    const SPayload payload{pbPayload, cbPayload};
    if (payload.cb < 16)
        return FRefuse(ppack, "script-binding chunk too short");
    const int32_t cMember = Rd<int32_t>(payload.pb);
    const int32_t cSymbol = Rd<int32_t>(payload.pb + 4);
    const int32_t cNative = Rd<int32_t>(payload.pb + 8);
    if (cMember < 0 || cSymbol < 0 || cNative < 0)
        return FRefuse(ppack, "script-binding counts");
    const uint64_t cbRecords = uint64_t(cMember) * kcbMemberLink + uint64_t(cSymbol) * kcbSymbolCall +
                               uint64_t(cNative) * kcbNativeCall;
    if (cbRecords > payload.cb - 16)
        return FRefuse(ppack, "script-binding records");
    const uint8_t *pbMembers = payload.pb + 16;
    const uint8_t *pbSymbols = pbMembers + uint64_t(cMember) * kcbMemberLink;
    const uint8_t *pbNatives = pbSymbols + uint64_t(cSymbol) * kcbSymbolCall;
    const SPayload args{payload.pb + 16 + cbRecords, payload.cb - 16 - cbRecords};
    int32_t isection = -1;
    for (int32_t i = 0; i < cMember; ++i) {
        const uint8_t *pbLink = pbMembers + uint64_t(i) * kcbMemberLink;
        const int64_t place = Rd<uint32_t>(pbLink);
        uint8_t *pbInsn = static_cast<uint8_t *>(ppack->PvOffset(place, 8, &isection));
        if (!pbInsn)
            continue;
        const SPackSection &section = ppack->ASection()[isection];
        const uint8_t *pbEnd = reinterpret_cast<const uint8_t *>(section.address) + section.cb;
        PackLinkBindMember(pbInsn, pbEnd, IFromNameHash(Rd<uint64_t>(pbLink + 8)), Rd<uint64_t>(pbLink + 16),
                           ppack);
    }
    for (int32_t i = 0; i < cSymbol; ++i)
        LinkSymbolCall(ppack, pbSymbols + uint64_t(i) * kcbSymbolCall, args, &isection);
    for (int32_t i = 0; i < cNative; ++i)
        LinkNativeCall(ppack, pbNatives + uint64_t(i) * kcbNativeCall, args, &isection);
    return true;
}

namespace {

bool LinkCode(CPack *ppack, SPayload payload)
{
    if (payload.cb < 8)
        return FRefuse(ppack, "code chunk too short");
    const int32_t c = Rd<int32_t>(payload.pb);
    if (c < 0 || uint64_t(c) > (payload.cb - 8) / kcbCodeRecord)
        return FRefuse(ppack, "code count");
    for (int32_t i = 0; i < c; ++i) {
        const uint8_t *pbRecord = payload.pb + 8 + uint64_t(i) * kcbCodeRecord;
        const uint32_t cb = Rd<uint32_t>(pbRecord + 4);
        const uint8_t *pbCode =
            static_cast<const uint8_t *>(ppack->PvOffset(Rd<uint32_t>(pbRecord), cb, nullptr));
        if (!pbCode || cb == 0)
            return FRefuse(ppack, "code outside the pack's sections");
        SSpliceVerifyLimits limits;
        limits.cbFrame = Rd<uint32_t>(pbRecord + 8);
        limits.cbLocals = Rd<uint32_t>(pbRecord + 12);
        if (!FSpliceCodeAccept(pbCode, cb, limits, ppack->m_strName.Psz()))
            return false;
    }
    return true;
}

} // namespace

splicetype TypeCodeFromLink(uint8_t category, uint64_t hashType, uint8_t fList, uint8_t fRemote)
{
    const int32_t i = IFromNameHash(hashType);
    if (i == -1 || category > 3)
        return kSpliceTypeNil;
    return splicetype(i | (int32_t(category) << 12) | (fList ? kSpliceTypeListBit : 0) |
                      (fRemote ? kSpliceTypeRemoteBit : 0));
}

void *ExportTableFind(const CPack *ppackExporter, const void *pvTable, const uint8_t *pbId)
{
    const uint8_t *pbTable = static_cast<const uint8_t *>(pvTable);
    const uint8_t *pbBuckets = reinterpret_cast<const uint8_t *>(Rd<uint64_t>(pbTable));
    const int32_t cBucket = Rd<int32_t>(pbTable + 8);
    if (cBucket <= 0 || !ppackExporter->FOwnsRange(pbBuckets, uint64_t(cBucket) * kcbExportBucket))
        return nullptr;
    const uint32_t hash = HashGuid(pbId);
    const uint8_t *pbBucket = pbBuckets + uint64_t(hash % uint32_t(cBucket)) * kcbExportBucket;
    const uint8_t *pbEntries = reinterpret_cast<const uint8_t *>(Rd<uint64_t>(pbBucket));
    const int32_t cEntry = Rd<int32_t>(pbBucket + 8);
    if (cEntry <= 0 || !ppackExporter->FOwnsRange(pbEntries, uint64_t(cEntry) * kcbExportEntry))
        return nullptr;
    for (int32_t i = 0; i < cEntry; ++i) {
        const uint8_t *pbEntry = pbEntries + uint64_t(i) * kcbExportEntry;
        const uint32_t hashEntry = Rd<uint32_t>(pbEntry);
        if (hashEntry > hash)
            break;
        if (hashEntry == hash && FEqualGuid(pbEntry + 4, pbId))
            return reinterpret_cast<void *>(Rd<uint64_t>(pbEntry + 24));
    }
    return nullptr;
}

bool PackLinkFixup(CPack *ppack, uint8_t *pbStream, uint64_t cbMax)
{
    uint8_t *pb = pbStream;
    uint8_t *pbEnd = pbStream + cbMax;
    while (pbEnd - pb >= 8) {
        const uint32_t tag = Rd<uint32_t>(pb);
        if (tag == ktagEnd)
            return true;
        const uint32_t cb = Rd<uint32_t>(pb + 4);
        if (cb > uint64_t(pbEnd - pb) - 8)
            return FRefuse(ppack, "chunk runs past its section");
        const SPayload payload{pb + 8, cb};
        bool fOk = true;
        switch (tag) {
        case ktagCid:
            fOk = LinkCid(ppack, payload);
            break;
        case ktagOtyp:
            fOk = LinkOtyp(ppack, payload);
            break;
        case ktagIlnk:
            fOk = PackLinkInternal(ppack, payload.pb, payload.cb);
            break;
        case ktagXlnk:
            fOk = LinkXlnk(ppack, payload);
            break;
        case ktagSplp:
            fOk = PackLinkScript(ppack, payload.pb, payload.cb);
            break;
        case ktagCode:
            fOk = LinkCode(ppack, payload);
            break;
        default:
            break; // unknown chunks are skipped by their length
        }
        if (!fOk)
            return false;
        pb += 8 + uint64_t(cb);
    }
    return FRefuse(ppack, "stream without an end");
}
