#include "extern/standin/wintrust/wintrust.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mbedtls/bignum.h>
#include <mbedtls/md.h>
#include <mbedtls/rsa.h>
#include <mbedtls/sha256.h>
#include <memory>
#include <unistd.h>

namespace wintrust {
namespace {

constexpr uint32_t kRsaPublicMagic = 0x31415352; // "RSA1"
constexpr uint32_t kcbitKey = 3072;
constexpr uint32_t kcbExponent = 3;
constexpr uint32_t kcbModulus = kcbitKey / 8;
constexpr uint32_t kcbHeader = 24;
constexpr char kszBlockMagic[4] = {'Q', 'S', 'I', 'G'};
constexpr uint32_t kcSignatureMax = 64; // a block never needs more
constexpr size_t kcbReadChunk = 64 * 1024;

uint32_t ReadLe32(const uint8_t *pb)
{
    return uint32_t(pb[0]) | uint32_t(pb[1]) << 8 | uint32_t(pb[2]) << 16 | uint32_t(pb[3]) << 24;
}

void AppendLe32(std::vector<uint8_t> *pab, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        pab->push_back(uint8_t(n >> (8 * i)));
}

// True when the signature verifies with the key blob over the digest.
bool FVerifyOne(const SSignature &sig, const uint8_t abDigest[32])
{
    const KeyBlob &blob = sig.keyBlob;
    if (blob.size() != kcbRsaKeyBlob || ReadLe32(blob.data()) != kRsaPublicMagic ||
        ReadLe32(blob.data() + 4) != kcbitKey || ReadLe32(blob.data() + 8) != kcbExponent ||
        ReadLe32(blob.data() + 12) != kcbModulus || sig.abSig.size() != kcbModulus)
        return false;
    mbedtls_rsa_context rsa;
    mbedtls_rsa_init(&rsa, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_NONE);
    const uint8_t *pbExp = blob.data() + kcbHeader;
    const uint8_t *pbMod = pbExp + kcbExponent;
    bool fOk = mbedtls_rsa_import_raw(&rsa, pbMod, kcbModulus, nullptr, 0, nullptr, 0, nullptr, 0, pbExp,
                                      kcbExponent) == 0 &&
               mbedtls_rsa_complete(&rsa) == 0 && mbedtls_rsa_check_pubkey(&rsa) == 0;
    fOk = fOk && mbedtls_rsa_pkcs1_verify(&rsa, nullptr, nullptr, MBEDTLS_RSA_PUBLIC, MBEDTLS_MD_SHA256, 32,
                                          abDigest, sig.abSig.data()) == 0;
    mbedtls_rsa_free(&rsa);
    return fOk;
}

// Parses a block; false when it is malformed in any way.
bool FParseBlock(const std::vector<uint8_t> &ab, std::vector<SSignature> *psigs)
{
    if (ab.size() < 8 || std::memcmp(ab.data(), kszBlockMagic, 4) != 0)
        return false;
    const uint32_t c = ReadLe32(ab.data() + 4);
    if (c == 0 || c > kcSignatureMax)
        return false;
    size_t ib = 8;
    auto fTake = [&](std::vector<uint8_t> *pout) {
        if (ab.size() - ib < 4)
            return false;
        const uint32_t cb = ReadLe32(ab.data() + ib);
        ib += 4;
        if (cb > ab.size() - ib)
            return false;
        pout->assign(ab.begin() + long(ib), ab.begin() + long(ib + cb));
        ib += cb;
        return true;
    };
    for (uint32_t i = 0; i < c; ++i) {
        SSignature sig;
        if (!fTake(&sig.keyBlob) || !fTake(&sig.abSig))
            return false;
        psigs->push_back(std::move(sig));
    }
    return ib == ab.size();
}

bool FReadWhole(const std::string &path, std::vector<uint8_t> *pab)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint8_t ab[4096];
    bool fOk = true;
    for (;;) {
        const ssize_t cb = read(fd, ab, sizeof(ab));
        if (cb < 0 && errno == EINTR)
            continue;
        if (cb <= 0) {
            fOk = cb == 0;
            break;
        }
        pab->insert(pab->end(), ab, ab + cb);
    }
    close(fd);
    return fOk;
}

} // namespace

bool FDigestFile(int fd, uint8_t abDigest[32])
{
    mbedtls_sha256_context sha;
    mbedtls_sha256_init(&sha);
    mbedtls_sha256_starts_ret(&sha, 0);
    std::unique_ptr<uint8_t[]> pb(new uint8_t[kcbReadChunk]);
    off_t ib = 0;
    bool fOk = true;
    for (;;) {
        const ssize_t cb = pread(fd, pb.get(), kcbReadChunk, ib);
        if (cb < 0 && errno == EINTR)
            continue;
        if (cb <= 0) {
            fOk = cb == 0;
            break;
        }
        mbedtls_sha256_update_ret(&sha, pb.get(), size_t(cb));
        ib += cb;
    }
    fOk = fOk && mbedtls_sha256_finish_ret(&sha, abDigest) == 0;
    mbedtls_sha256_free(&sha);
    return fOk;
}

bool FVerifyFile(int fd, const std::string &path, SVerifyResult *presult)
{
    *presult = SVerifyResult{};
    std::vector<uint8_t> abBlock;
    std::vector<SSignature> sigs;
    uint8_t abDigest[32];
    if (fd < 0 || !FReadWhole(path + kszSignatureSuffix, &abBlock) || !FParseBlock(abBlock, &sigs) ||
        !FDigestFile(fd, abDigest))
        return false;
    presult->fPrimaryValid = FVerifyOne(sigs[0], abDigest);
    presult->cSecondary = int(sigs.size()) - 1;
    for (size_t i = 1; i < sigs.size(); ++i) {
        // A nested entry that does not verify names nobody: copying a publisher's key into
        // the block proves nothing.
        if (FVerifyOne(sigs[i], abDigest))
            presult->nested.push_back(sigs[i].keyBlob);
    }
    return true;
}

bool FWriteSignatureBlock(const std::string &path, const std::vector<SSignature> &sigs)
{
    std::vector<uint8_t> ab(kszBlockMagic, kszBlockMagic + 4);
    AppendLe32(&ab, uint32_t(sigs.size()));
    for (const SSignature &sig : sigs) {
        AppendLe32(&ab, uint32_t(sig.keyBlob.size()));
        ab.insert(ab.end(), sig.keyBlob.begin(), sig.keyBlob.end());
        AppendLe32(&ab, uint32_t(sig.abSig.size()));
        ab.insert(ab.end(), sig.abSig.begin(), sig.abSig.end());
    }
    FILE *pf = std::fopen((path + kszSignatureSuffix).c_str(), "wb");
    if (!pf)
        return false;
    const bool fOk = std::fwrite(ab.data(), 1, ab.size(), pf) == ab.size();
    return std::fclose(pf) == 0 && fOk;
}

} // namespace wintrust
