#include "extern/qvapp/Src/qvlog.h"
#include "ne/core/hashname.h"
#include "ne/core/str.h"
#include "ne/core/stream.h"
#include "ne/reflect/enumreflect.h"
#include "ne/reflect/nametable.h"
#include "ne/script/variant.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr char kszListPrefix[] = "list:";

// The colour's bytes go out in the order the reader stores back reversed, so that a
// value written here reads back as it was.
void ReverseBytes4(uint8_t ab[4])
{
    std::swap(ab[0], ab[3]);
    std::swap(ab[1], ab[2]);
}

void LogRefused(const char *pszWhy, int32_t n)
{
    qv::LogChannel("Script", "CVariant::ReadFrom: %s (%d)\n", pszWhy, n);
}

} // namespace

void CVariant::WriteTo(COutStream *pstream) const
{
    const vark vk = VarkFromSpliceType(type);
    // A list carries nothing after its name; without its prefix it would read back as a
    // single element and take the bytes that follow.
    if (vk == kVarkList) {
        CStr strName;
        CStr::Format(&strName, "%s%s", kszListPrefix, SpliceTypeName(type));
        pstream->WriteString(strName.Psz());
        return;
    }
    pstream->WriteString(SpliceTypeName(type));
    if (FVarkIsBoxed(vk)) {
        const float *pr = PrBox();
        const int cr = vk == kVarkMatrix ? 16 : 4;
        for (int ir = 0; ir < cr; ++ir)
            pstream->WriteFloat(pr ? pr[ir] : 0.0f);
        return;
    }
    switch (vk) {
    case kVarkBool:
        pstream->WriteU8(payload != 0 ? 1 : 0);
        break;
    case kVarkInt:
        pstream->WriteU32(uint32_t(payload));
        break;
    case kVarkFloat:
        pstream->WriteFloat(std::bit_cast<float>(uint32_t(payload)));
        break;
    case kVarkOid:
    case kVarkTbid:
    case kVarkAnid:
        pstream->WriteU64(payload);
        break;
    case kVarkRgba: {
        uint8_t ab[4];
        const uint32_t w = uint32_t(payload);
        memcpy(ab, &w, sizeof(ab));
        ReverseBytes4(ab);
        pstream->Write(4, ab);
        break;
    }
    case kVarkEnum: {
        const int32_t value = int32_t(uint32_t(payload));
        if (value == -1) {
            pstream->WriteString("nil");
            break;
        }
        const int32_t iEnum = type & kSpliceTypeClassMask;
        const char *pszValue = PszFromEnumValue(iEnum, value);
        CStr strValue;
        CStr::Format(&strValue, "%s_%s", PszFromTypeTag(iEnum), pszValue ? pszValue : "");
        pstream->WriteString(strValue.Psz());
        break;
    }
    default:
        // Void, class ids, game times and the counted kinds carry nothing more.
        break;
    }
}

bool CVariant::ReadFrom(CInStream *pstream, int32_t version)
{
    Release();
    if (version < kverVariantStreamMin) {
        LogRefused("stream version too old", version);
        return false;
    }
    const CStr strName = pstream->ReadString();
    const int32_t typeRead = SpliceTypeFromName(strName.Psz());
    if (typeRead == kSpliceTypeNil || pstream->FError()) {
        LogRefused("no type", typeRead);
        return false;
    }
    CVariant var;
    var.type = typeRead;
    const vark vk = VarkFromSpliceType(typeRead);
    if (FVarkIsBoxed(vk)) {
        float ar[16];
        const int cr = vk == kVarkMatrix ? 16 : 4;
        for (int ir = 0; ir < cr; ++ir)
            ar[ir] = pstream->ReadFloat();
        var.payload = PayloadNewBox(vk, ar);
    } else {
        switch (vk) {
        case kVarkBool:
            var.payload = pstream->ReadU8() != 0 ? 1 : 0;
            break;
        case kVarkInt:
        case kVarkFloat:
            var.payload = pstream->ReadU32();
            break;
        case kVarkOid:
        case kVarkTbid:
        case kVarkAnid:
            var.payload = pstream->ReadU64();
            break;
        case kVarkRgba: {
            uint8_t ab[4];
            pstream->ReadColor(ab);
            ReverseBytes4(ab);
            uint32_t w;
            memcpy(&w, ab, sizeof(w));
            var.payload = w;
            break;
        }
        case kVarkEnum: {
            const CStr strValue = pstream->ReadString();
            const bool fFlags = FEnumIsFlags(typeRead & kSpliceTypeClassMask);
            var.payload = uint32_t(IFromNameHash(uint64_t(HashName(strValue.Psz())), fFlags));
            break;
        }
        case kVarkString:
            // The text is not carried: the empty string. The value is void until then, so
            // that nothing is released for it.
            var.type = kSpliceTypeVoid;
            var.InitDefault(typeRead);
            break;
        default:
            break;
        }
    }
    if (pstream->FError()) {
        LogRefused("stream ends inside a value of type", typeRead);
        return false;
    }
    Assign(var);
    return true;
}
