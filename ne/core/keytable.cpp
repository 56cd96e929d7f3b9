#include "ne/core/keytable.h"

#include "ne/core/rsakey.h"
#include "ne/core/servicelinks.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <mbedtls/platform_util.h>
#include <mutex>
#include <new>

namespace {

constexpr char kszLogChannel[] = "Crypto";
constexpr char kszKeyFolder[] = "/quillmarch/"; // below the per-user data folder

// Guards the slots; constant-initialised, so ready before any static code runs.
struct SKeyTableState
{
    std::mutex mutex;
    CRsaKey *apkey[CKeyTable::s_cSlot] = {};

    ~SKeyTableState()
    {
        for (CRsaKey *&pkey : apkey) {
            delete pkey;
            pkey = nullptr;
        }
    }
};
SKeyTableState s_keytable;

void LogKey(const char *pszFormat, const char *pszArg)
{
    CoreLog(kszLogChannel, pszFormat, pszArg);
}

// The file name from the settings, or the default. A name that would leave
// the key folder is refused.
std::string KeyFileName()
{
    std::string name = kszKeyFileDefault;
    if (g_settingslinks.pfnFGetRootString) {
        std::string configured;
        if (g_settingslinks.pfnFGetRootString(kszKeyFileSetting, &configured))
            name = configured;
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        LogKey("Key file setting \"%s\" is not a plain file name", name.c_str());
        return {};
    }
    return name;
}

// The key file's path; empty, with the reason in *ppszWhyNot, when there is none.
std::string KeyFilePathOrWhyNot(const char **ppszWhyNot)
{
    const std::string root = g_userrootlinks.pfnDataRoot ? g_userrootlinks.pfnDataRoot() : std::string();
    if (root.empty()) {
        *ppszWhyNot = "no per-user data folder";
        return {};
    }
    const std::string name = KeyFileName();
    if (name.empty()) {
        *ppszWhyNot = "the \"KeyFile\" setting was refused";
        return {};
    }
    return root + kszKeyFolder + name;
}

// Reads the whole key file and undoes the scrambling of every table. False,
// logged, and the buffer wiped, when it is missing or malformed.
bool FReadKeyFile(uint8_t abFile[kcbKeyFile])
{
    const char *pszWhyNot = nullptr;
    const std::string path = KeyFilePathOrWhyNot(&pszWhyNot);
    if (path.empty()) {
        LogKey("No key file: %s", pszWhyNot);
        return false;
    }
    std::FILE *pfile = std::fopen(path.c_str(), "rb");
    if (!pfile) {
        LogKey("No key file at \"%s\"; keys are unavailable", path.c_str());
        return false;
    }
    const size_t cbRead = std::fread(abFile, 1, kcbKeyFile, pfile);
    const bool fExtra = std::fgetc(pfile) != EOF;
    std::fclose(pfile);
    if (cbRead != size_t(kcbKeyFile) || fExtra || std::memcmp(abFile, kszKeyFileMagic, kibKeyFileSeed) != 0) {
        mbedtls_platform_zeroize(abFile, kcbKeyFile);
        LogKey("Key file \"%s\" is malformed; keys are unavailable", path.c_str());
        return false;
    }
    const uint32_t seed = uint32_t(abFile[kibKeyFileSeed]) | uint32_t(abFile[kibKeyFileSeed + 1]) << 8 |
                          uint32_t(abFile[kibKeyFileSeed + 2]) << 16 |
                          uint32_t(abFile[kibKeyFileSeed + 3]) << 24;
    static constexpr int s_aibTable[] = {kibKeyFileKey16,   kibKeyFileKey16b, kibKeyFileExponent,
                                         kibKeyFileModulus, kibKeyFilePrime1, kibKeyFilePrime2,
                                         kcbKeyFile};
    for (size_t i = 0; i + 1 < std::size(s_aibTable); ++i)
        XorKeyStream(seed, s_aibTable[i + 1] - s_aibTable[i], abFile + s_aibTable[i]);
    return true;
}

bool FRuntimeKeyFromFile(int ibTable, uint8_t abKey[kcbRuntimeKey])
{
    uint8_t abFile[kcbKeyFile];
    const bool fOk = FReadKeyFile(abFile);
    if (fOk)
        std::memcpy(abKey, abFile + ibTable, kcbRuntimeKey);
    else
        std::memset(abKey, 0, kcbRuntimeKey);
    mbedtls_platform_zeroize(abFile, sizeof(abFile));
    return fOk;
}

} // namespace

void XorKeyStream(uint32_t seed, int cb, uint8_t *pb)
{
    uint32_t x = seed;
    for (int ib = 0; ib < cb; ++ib) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        pb[ib] ^= uint8_t(x);
    }
}

std::string KeyFilePath()
{
    const char *pszWhyNot = nullptr;
    return KeyFilePathOrWhyNot(&pszWhyNot);
}

bool CKeyTable::BuildKeys()
{
    uint8_t abFile[kcbKeyFile];
    CRsaKey *pkey = nullptr;
    if (FReadKeyFile(abFile)) {
        pkey = new (std::nothrow) CRsaKey;
        if (pkey) {
            uint8_t bPrivate = 1; // only its address matters
            ImportRsaKeyBlob(pkey, kcbBuiltinRsaKey, abFile + kibKeyFileModulus, kcbBuiltinRsaExponent,
                             abFile + kibKeyFileExponent, &bPrivate, kcbBuiltinRsaPrime,
                             abFile + kibKeyFilePrime1, kcbBuiltinRsaPrime, abFile + kibKeyFilePrime2);
            if (!pkey->m_pvHandle) {
                LogKey("The RSA key of \"%s\" does not import", KeyFilePath().c_str());
                delete pkey;
                pkey = nullptr;
            }
        }
    }
    mbedtls_platform_zeroize(abFile, sizeof(abFile));

    CRsaKey *pkeyOld;
    {
        std::lock_guard<std::mutex> lock(s_keytable.mutex);
        pkeyOld = s_keytable.apkey[0];
        s_keytable.apkey[0] = pkey;
    }
    delete pkeyOld;
    return pkey != nullptr;
}

CRsaKey *CKeyTable::PKey(int iSlot)
{
    if (iSlot < 0 || iSlot >= s_cSlot)
        return nullptr;
    std::lock_guard<std::mutex> lock(s_keytable.mutex);
    return s_keytable.apkey[iSlot];
}

bool BuildRuntimeKey16(uint8_t abKey[kcbRuntimeKey])
{
    return FRuntimeKeyFromFile(kibKeyFileKey16, abKey);
}

bool BuildRuntimeKey16b(uint8_t abKey[kcbRuntimeKey])
{
    return FRuntimeKeyFromFile(kibKeyFileKey16b, abKey);
}
