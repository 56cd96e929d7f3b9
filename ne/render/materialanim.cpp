#include "ne/render/materialanim.h"

#include "ne/render/fx.h"
#include "ne/render/fxfile.h"

namespace {

constexpr uint8_t s_acwMaterialAnim[kcMaterialAnimKind] = {
    6, 8, 2, 4, 1, 0, 1, 1, 0, 0, 3, 4, 4, 2, 1, 2, 5, 0, 0, 1,
    2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1,
};

constexpr int32_t kcidFxShadowMap = 1258;
constexpr int kfeatureCpuAnims = 91;
constexpr uint8_t kstageAnimTexture = 3;

// The parameter of a kind: its name hash and register slot, and a second pair for kinds 13
// and 14 (slot -1 when none). Kinds 32 and 33 are textures; kinds without a row have none.
struct SAnimParam
{
    int32_t kind;
    uint64_t hash;
    int islot;
    uint64_t hash2;
    int islot2;
};

constexpr SAnimParam s_aparam[] = {
    {0, 0x356a7365e36aab36, 1, 0, -1},
    {1, 0x356a7365e36aab36, 1, 0, -1},
    {2, 0x29c774780f081a90, 0, 0, -1},
    {3, 0xb42937a02e229eb5, 1, 0, -1},
    {4, 0x29c6415542dc04b1, 2, 0, -1},
    {5, 0x4845266620a3ee51, 4, 0, -1},
    {6, 0x7bb0eabc4abf3a5d, 3, 0, -1},
    {8, 0xbac5bee66bb5a212, 5, 0, -1},
    {9, 0xb437e9ee8d673519, 6, 0, -1},
    {11, 0xa85641e14fd2c85e, 7, 0, -1},
    {12, 0xa85641e14fd2c85f, 8, 0, -1},
    {13, 0x9af1c63c217a43de, 9, 0xee4f2f68febe459f, 11},
    {14, 0x216335af7e5a5a89, 10, 0xc8fcd87666a0e39a, 12},
    {15, 0xa714d8f59466b5b8, 13, 0, -1},
    {16, 0xf18806acd14b2c12, 14, 0, -1},
    {17, 0xba7a3589fe5436fd, 15, 0, -1},
    {18, 0x6b67cf8052326a95, 16, 0, -1},
    {19, 0xf52a0d0c128700bb, 17, 0, -1},
    {20, 0x767db352da64e562, 18, 0, -1},
    {21, 0x0027986439122ebf, 19, 0, -1},
    {24, 0xb6384cdfe4f0d106, 20, 0, -1},
    {26, 0x2ff3de22f4a36cbe, 21, 0, -1},
    {27, 0xcbea5e179ab069d7, 22, 0, -1},
    {30, 0xbc5234d2e989f166, 23, 0, -1},
    {31, 0xbb5bd1f18b8d5ef2, 24, 0, -1},
    {32, 0x640de3e4299de8f2, 0, 0, -1},
    {33, 0xb5cb36faa04612d0, 1, 0, -1},
};

const SAnimParam *PParamOfKind(int32_t kind)
{
    for (const SAnimParam &param : s_aparam) {
        if (param.kind == kind)
            return &param;
    }
    return nullptr;
}

// Whether the shader reads the kind's parameter; stores its register(s) either way.
bool FBindKind(SMaterialAnimBinding *pbind, const CFx *pfx, int32_t kind)
{
    const SAnimParam *pparam = PParamOfKind(kind);
    if (!pparam)
        return false;
    if (kind == 32 || kind == 33) {
        uint8_t reg;
        pfx->FindTextureRegister(kstageAnimTexture, pparam->hash, &reg);
        pbind->aregTexture[pparam->islot] = reg;
        return reg != 0xFF;
    }
    const bool fFound = pfx->FindParamSlot(pparam->hash, &pbind->aslot[pparam->islot]);
    if (pparam->islot2 >= 0)
        pfx->FindParamSlot(pparam->hash2, &pbind->aslot[pparam->islot2]);
    return fFound;
}

} // namespace

int CwMaterialAnimData(int32_t kind)
{
    return kind >= 0 && kind < kcMaterialAnimKind ? s_acwMaterialAnim[kind] : -1;
}

void BindMaterialAnims(SMaterialAnimBinding *pbind, const CFx *pfx)
{
    *pbind = SMaterialAnimBinding();
    const SFxFile *pfxfile = pfx->m_pfxfile;
    if (!pfxfile)
        return;
    int32_t akind2[SMaterialAnimBinding::s_cEntry], aoffset2[SMaterialAnimBinding::s_cEntry];
    int32_t offset = 0;
    const int32_t ckind = pfxfile->m_cAnimKind < 8 ? pfxfile->m_cAnimKind : 8;
    for (int32_t i = 0; i < ckind; ++i) {
        const int32_t kind = pfxfile->m_aanimk[i];
        const int cw = CwMaterialAnimData(kind);
        if (cw < 0)
            break; // an unknown kind leaves the offsets of the rest unknown
        // The lists share five entries; kinds past them (an effect over the limit) are dropped.
        const bool fRoom = pbind->c1 + pbind->c2 < SMaterialAnimBinding::s_cEntry;
        if (FBindKind(pbind, pfx, kind)) {
            if (fRoom) {
                pbind->akind[pbind->c1] = kind;
                pbind->aoffset[pbind->c1] = offset;
                ++pbind->c1;
            }
        } else if (pfx->FHasFeature(kfeatureCpuAnims) &&
                   (kind == 2 || ((kind == 0 || kind == 1 || kind == 6 || kind == 27) &&
                                  !pfx->FIsOfClass(kcidFxShadowMap)))) {
            if (fRoom) {
                akind2[pbind->c2] = kind;
                aoffset2[pbind->c2] = offset;
                ++pbind->c2;
            }
        }
        offset += cw;
    }
    for (int32_t i = 0; i < pbind->c2; ++i) {
        pbind->akind[pbind->c1 + i] = akind2[i];
        pbind->aoffset[pbind->c1 + i] = aoffset2[i];
    }
}
