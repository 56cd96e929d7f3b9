#pragma once

#include <cstdint>

// Magic of the key's import record: which half of a key pair it holds.
constexpr uint32_t kRsaPublicMagic = 0x31415352;  // "RSA1"
constexpr uint32_t kRsaPrivateMagic = 0x32415352; // "RSA2"

// An RSA key for RSA-OAEP (SHA-1, no label) decryption. Decrypt may run on
// any thread once the key is imported; the import belongs to one thread.
class CRsaKey
{
public:
    CRsaKey() = default;
    CRsaKey(const CRsaKey &) = delete;
    CRsaKey &operator=(const CRsaKey &) = delete;

    virtual uint32_t KeyBits() const { return m_cbitKey; }
    virtual uint32_t KeyBytes() const { return m_cbitKey / 8; }
    // Destroys the imported key, wiping its numbers.
    virtual ~CRsaKey();

    // Plaintext bytes written; 0 when the block does not decrypt: no key, a
    // block not exactly KeyBytes long, bad padding, or too little room.
    int Decrypt(int cbIn, const uint8_t *pbIn, int cbOutMax, uint8_t *pbOut) const;

    uint32_t m_nReserved = 0;   // always 0
    uint32_t m_cbitKey = 0;     // key length in bits
    void *m_pvHandle = nullptr; // the imported key; null when the import failed
    uint32_t m_magic = 0;       // kRsaPrivateMagic or kRsaPublicMagic
};

// Fills the key object from big-endian numbers: a modulus of cbKey bytes, the
// public exponent and, when pvPrivate is not null (it is only tested), the two
// primes. Any earlier key of the object is destroyed first. A failure leaves
// the handle null and is logged. Returns pkey.
CRsaKey *ImportRsaKeyBlob(CRsaKey *pkey, uint32_t cbKey, const uint8_t *pbModulus, uint32_t cbExponent,
                          const uint8_t *pbExponent, const void *pvPrivate, uint32_t cbPrime1,
                          const uint8_t *pbPrime1, uint32_t cbPrime2, const uint8_t *pbPrime2);
