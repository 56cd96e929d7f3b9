#include "ne/coop/matchconnection.h"

#include "ne/online/matchmaker.h"
#include "ne/online/platformidentity.h"

#include <cstring>

namespace {

constexpr int32_t kcbIdentityHeader = 2 + kcbAccountId;

} // namespace

bool CMatchConnection::FBuildIdentityMessage(uint8_t *pb, int32_t cb, int32_t *pcbUsed)
{
    if (cb < kcbIdentityHeader) {
        m_err = kerrMatchConnectionNoToken;
        return false;
    }
    const SPlatformId *pidentity = m_powner->PLocalIdentity(0);
    std::memcpy(pb, &pidentity->platk, 2);
    std::memcpy(pb + 2, pidentity->abAccountId, kcbAccountId);
    const int32_t cbToken = m_powner->CopyStorefrontToken(reinterpret_cast<char *>(pb + kcbIdentityHeader),
                                                          cb - kcbIdentityHeader);
    if (cbToken < 1) {
        m_err = kerrMatchConnectionNoToken;
        return false;
    }
    *pcbUsed = kcbIdentityHeader + cbToken;
    return true;
}
