#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the trust provider that verifies a library's publisher signatures. A library's
// signatures travel in a detached block beside it ("<library>.sig"): a primary signature and
// any number of nested ones, each an RSA PKCS #1 v1.5 signature over the SHA-256 of the
// library's bytes, with the signer's public key as a 411-byte "RSA1" key blob (24-byte header,
// 3-byte exponent, 384-byte modulus; 3072-bit keys only). The library's bytes are always read
// from the descriptor the caller opened, so what is verified is what the caller goes on to use.
// Any thread may call; nothing is kept between calls.
namespace wintrust {

constexpr size_t kcbRsaKeyBlob = 411;
constexpr char kszSignatureSuffix[] = ".sig";

using KeyBlob = std::vector<uint8_t>;

struct SSignature
{
    KeyBlob keyBlob;            // the signer's public key
    std::vector<uint8_t> abSig; // RSA over the SHA-256 of the file
};

// The result of checking a library's signatures.
struct SVerifyResult
{
    bool fPrimaryValid = false;  // the primary signature verifies over the file's bytes
    int cSecondary = 0;          // nested signatures found (valid or not)
    std::vector<KeyBlob> nested; // signer keys of the nested signatures that verify, in order
};

// Reads the library's bytes from fd (from its start) and checks them against the block beside
// path. False when the bytes cannot be read or the block is missing or malformed.
bool FVerifyFile(int fd, const std::string &path, SVerifyResult *presult);

// The SHA-256 of everything fd holds, read from its start; false on a read error.
bool FDigestFile(int fd, uint8_t abDigest[32]);

// Writes a block (primary first) beside path; used by tests and by the build's signing step.
bool FWriteSignatureBlock(const std::string &path, const std::vector<SSignature> &sigs);

} // namespace wintrust
