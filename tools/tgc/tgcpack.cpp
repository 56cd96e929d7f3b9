#include "ne/mission/taskgraphimage.h"
#include "tools/tgc/tgc.h"
#include "tools/xpps/xppswriter.h"

#include <algorithm>
#include <cstring>

namespace {

// The pack form's layout of its data section: the object table (one object), then the image.
constexpr uint32_t kibObjectAddress = 8;
constexpr uint32_t kibImage = 16;
constexpr uint32_t kibLoadableCid = 16; // the class id within the object's loadable header
constexpr uint32_t kcbSectionAlign = 0x100;

} // namespace

bool FTgcPackFromBlob(const std::vector<uint8_t> &blob, int16_t kind, SXppsPack *ppack,
                      std::string *pstrError)
{
    uint32_t aHeader[4] = {};
    if (blob.size() < kcbTaskGraphBlobHeader || std::memcmp(blob.data(), kszTaskGraphBlobMagic, 4) != 0) {
        *pstrError = "not a task-graph blob";
        return false;
    }
    std::memcpy(aHeader, blob.data(), sizeof(aHeader));
    const uint64_t cbImage = aHeader[1];
    const uint64_t cFixup = aHeader[2];
    if (blob.size() != kcbTaskGraphBlobHeader + cbImage + 4 * cFixup) {
        *pstrError = "the blob's sizes do not add up";
        return false;
    }

    SXppsSection data{0, 0, std::string(kibImage, '\0'), {}};
    std::string &b = data.bytes;
    XppsPutAt(&b, 0, 1, 8);
    XppsPutAt(&b, kibObjectAddress, kibImage, 8);
    b.append(reinterpret_cast<const char *>(blob.data()) + kcbTaskGraphBlobHeader, size_t(cbImage));
    XppsPutAt(&b, kibImage + kibLoadableCid, uint32_t(kcidTaskGraphData), 4);

    // The blob's pointers hold image offsets (0 for null); in the pack they hold offsets of the
    // pack's offset space, which the loader's internal links turn into addresses.
    std::vector<uint32_t> aplace = {kibObjectAddress};
    const uint8_t *pbFixup = blob.data() + kcbTaskGraphBlobHeader + cbImage;
    for (uint64_t i = 0; i < cFixup; ++i) {
        uint32_t offField;
        std::memcpy(&offField, pbFixup + 4 * i, 4);
        if (offField % 8 != 0 || uint64_t(offField) + 8 > cbImage) {
            *pstrError = "a pointer field outside the image";
            return false;
        }
        uint64_t offTarget;
        std::memcpy(&offTarget, &b[kibImage + offField], 8);
        if (offTarget == 0)
            continue;
        if (offTarget >= cbImage) {
            *pstrError = "a pointer past the image";
            return false;
        }
        XppsPutAt(&b, kibImage + offField, kibImage + offTarget, 8);
        aplace.push_back(kibImage + offField);
    }
    std::sort(aplace.begin(), aplace.end());
    aplace.erase(std::unique(aplace.begin(), aplace.end()), aplace.end());
    data.afixup = {{6, 0}};

    const uint32_t ibLink = uint32_t((b.size() + kcbSectionAlign - 1) / kcbSectionAlign * kcbSectionAlign);
    CXppsLinkStream stream;
    stream.Ilnk({{0, aplace}});

    *ppack = SXppsPack{};
    ppack->kind = kind;
    ppack->asection.push_back(std::move(data));
    ppack->asection.push_back({2, ibLink, stream.Finish(), {{0, ibLink}}});
    ppack->agroup.push_back({0, 1, 0});
    return true;
}

bool TgcCompilePack(const std::string &text, int16_t kind, std::string *pbytes, std::string *pstrError)
{
    std::vector<uint8_t> blob;
    SXppsPack pack;
    return TgcCompile(text, &blob, pstrError) && FTgcPackFromBlob(blob, kind, &pack, pstrError) &&
           FXppsWrite(pack, pbytes, pstrError);
}
