#include "ne/profile/savefeatures.h"

#include <algorithm>
#include <array>
#include <utility>

const uint64_t s_aidSaveFeature[kcSaveFeature] = {
    0x597943CFFA42261B, 0xB6AC8FCAD4D97104, 0x94E0C335B1CFE3F5, 0xB6AC8FCAD4D97107, 0x32147C6C3F3C3732,
    0x45B39E0C83A1042B, 0xD2249DB76586FAF4, 0xBD1C3B93EF65EAD2, 0x1650D16702BE2763, 0x3560D8A5AF5FAD51,
    0x76E3970101C2C870, 0xCB2497F670720F24, 0xBCF5898896FF186B, 0xF825D66D250229B2, 0xF3F51A5E68C4453F,
    0xDC2AE03878BD401E, 0x695BDCF1708C6197, 0x910242B09A64661E, 0x6B36922DBFE9C097, 0x93DF6C09A2EC15DA,
    0x6874CDA18C42F26E, 0x7E6913891DD85AEF, 0xE8D1966B49B75933, 0x910242B0A08883D3, 0x0D45B8A4C75A824F,
    0xE25DBC6A217D8FBD, 0xADB547033E99C195, 0xD1D69EC4DF76832A, 0xDD3D9201AB36FAB6, 0x42F017B665D3219F,
    0x8EC47710F7E1B056, 0x7E7494E5AEA29A06, 0x14C230912FFFE2C6, 0x0F1F4970545B94C4, 0xF3FC03535DB7048E,
    0x68CC2FD4471169D6, 0x2A6119A0A3AAC2A1, 0x9A4AB4FE3030409C, 0x194698E05447FCE8, 0x70CBEB0EDCD6E9DC,
    0xDF7D286237FFDD03, 0x953618E92AE5A8C6, 0x0E66DC4031003440, 0x5BD877FD065BB2C3, 0x77F337E7936A7BD0,
    0x2BA080CF3EB64233, 0x4744ED456A714B6A, 0x105D5E396B10CFD5, 0xA2515C5C11BDE1BF,
};

namespace {

using SIdPosition = std::pair<uint64_t, int32_t>;

// The table sorted by id, built once on first use (thread-safe static initialisation).
const std::array<SIdPosition, kcSaveFeature> &SortedFeatures()
{
    static const std::array<SIdPosition, kcSaveFeature> s_aidSorted = [] {
        std::array<SIdPosition, kcSaveFeature> a{};
        for (int32_t i = 0; i < kcSaveFeature; ++i)
            a[size_t(i)] = {s_aidSaveFeature[i], i};
        std::sort(a.begin(), a.end());
        return a;
    }();
    return s_aidSorted;
}

} // namespace

int32_t SaveFeatureIndex(uint64_t id)
{
    const auto &a = SortedFeatures();
    auto it = std::lower_bound(a.begin(), a.end(), SIdPosition{id, -1});
    return it != a.end() && it->first == id ? it->second : -1;
}
