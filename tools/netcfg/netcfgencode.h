#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The configuration server's side of the online configuration: plain text cut into pieces that
// fit one RSA-OAEP (SHA-1) block of the public key, each piece encrypted, the blocks joined and
// written as base64url text without padding.

// The public half of the program's key pair as a key file holds it (big-endian numbers).
struct SNetcfgPublicKey
{
    std::vector<uint8_t> vbModulus;
    std::vector<uint8_t> vbExponent;
};

// Reads the modulus and exponent from a key file. False, with the reason, when the file is
// missing, of the wrong size or without the magic.
bool FReadNetcfgKeyFile(const std::string &strPath, SNetcfgPublicKey *pkey, std::string *pstrError);

// The encrypted text; false, with the reason, when the key does not import or a block fails.
bool FEncryptNetcfgText(const SNetcfgPublicKey &key, const std::string &strPlain, std::string *pstrOut,
                        std::string *pstrError);
