#pragma once

#include <cstdint>
#include <string>

class CRsaKey;

// The program's keys. No key lives in the program: they come from a key file
// under the per-user data folder whose name is the setting "KeyFile" (default
// "keys.bin"). Without the file, whatever needs a key fails with a log line.
//
// Key file: the magic "QMKF", a little-endian 32-bit seed, then the key tables
// back to back. Each table holds its key's bytes, each XOR the low byte of the
// next value of a 32-bit xorshift generator (x ^= x << 13; x ^= x >> 17;
// x ^= x << 5) started afresh from the seed for every table.
constexpr char kszKeyFileSetting[] = "KeyFile";
constexpr char kszKeyFileDefault[] = "keys.bin";
constexpr char kszKeyFileMagic[] = "QMKF";

constexpr int kcbRuntimeKey = 16;
constexpr int kcbBuiltinRsaKey = 256; // a 2048-bit key pair
constexpr int kcbBuiltinRsaPrime = 128;
constexpr int kcbBuiltinRsaExponent = 3;

// Table offsets in the key file.
constexpr int kibKeyFileSeed = 4;
constexpr int kibKeyFileKey16 = 8;
constexpr int kibKeyFileKey16b = kibKeyFileKey16 + kcbRuntimeKey;
constexpr int kibKeyFileExponent = kibKeyFileKey16b + kcbRuntimeKey;
constexpr int kibKeyFileModulus = kibKeyFileExponent + kcbBuiltinRsaExponent;
constexpr int kibKeyFilePrime1 = kibKeyFileModulus + kcbBuiltinRsaKey;
constexpr int kibKeyFilePrime2 = kibKeyFilePrime1 + kcbBuiltinRsaPrime;
constexpr int kcbKeyFile = kibKeyFilePrime2 + kcbBuiltinRsaPrime;

// XORs cb bytes with the generator's stream from seed; applying it twice
// restores the bytes.
void XorKeyStream(uint32_t seed, int cb, uint8_t *pb);

// Full path of the key file; empty when there is no per-user folder or the
// setting does not name a plain file.
std::string KeyFilePath();

// The process-wide key slots. Slot 0 holds the program's RSA key pair; the
// others stay empty. A lock guards the slots.
class CKeyTable
{
public:
    static constexpr int s_cSlot = 4;

    // Builds the RSA key pair from the key file into slot 0, replacing what
    // was there. Once at start-up. False, slot 0 empty, when the file is
    // missing or its key does not import.
    static bool BuildKeys();
    // The key of a slot, or null. Any thread.
    static CRsaKey *PKey(int iSlot);
};

// The two 16-byte keys of the co-op transport. False, the output zeroed, when
// the key file cannot give them.
bool BuildRuntimeKey16(uint8_t abKey[kcbRuntimeKey]);
bool BuildRuntimeKey16b(uint8_t abKey[kcbRuntimeKey]);
