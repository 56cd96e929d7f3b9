#include "extern/qvapp/Src/qvsettings_text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {
namespace {

void AppendError(std::string *pErrors, const char *pszWhat, const std::string &line)
{
    if (pErrors)
        *pErrors += std::string(pszWhat) + "\"" + line + "\".";
}

// Reads the value after "=" (blanks may follow it) into the field; only this line is read.
bool FReadValue(const SQvSettingKey &key, const std::string &afterEquals, void *pvField)
{
    const char *pch = afterEquals.c_str();
    if (key.kind == kSettingBool) {
        const char *pchWord = std::strpbrk(pch, "tf");
        if (pchWord && std::strncmp(pchWord, "true", 4) == 0)
            *static_cast<bool *>(pvField) = true;
        else if (pchWord && std::strncmp(pchWord, "false", 5) == 0)
            *static_cast<bool *>(pvField) = false;
        else
            return false;
        return true;
    }
    while (std::isspace(static_cast<unsigned char>(*pch)))
        ++pch;
    char *pchStop = nullptr;
    errno = 0;
    switch (key.kind) {
    case kSettingInt: {
        const long l = std::strtol(pch, &pchStop, 10);
        if (pchStop == pch || errno || l < INT32_MIN || l > INT32_MAX)
            return false;
        const int32_t i = int32_t(l);
        std::memcpy(pvField, &i, sizeof(i));
        return true;
    }
    case kSettingUInt: {
        if (*pch == '-')
            return false;
        const unsigned long ul = std::strtoul(pch, &pchStop, 10);
        if (pchStop == pch || errno || ul > UINT32_MAX)
            return false;
        const uint32_t u = uint32_t(ul);
        std::memcpy(pvField, &u, sizeof(u));
        return true;
    }
    case kSettingFloat: {
        const float f = std::strtof(pch, &pchStop);
        if (pchStop == pch)
            return false;
        std::memcpy(pvField, &f, sizeof(f));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

const SQvSettingKey *PFindSettingKey(std::span<const SQvSettingKey> keys, const char *pszName)
{
    for (const SQvSettingKey &key : keys)
        if (std::strcmp(key.pszName, pszName) == 0)
            return &key;
    return nullptr;
}

void WriteSettingsTextOf(std::span<const SQvSettingKey> keys, const SQvGraphicsConfig &config,
                         std::string *pOut)
{
    pOut->clear();
    const char *pbConfig = reinterpret_cast<const char *>(&config);
    for (const SQvSettingKey &key : keys) {
        const char *pvField = pbConfig + key.ibField;
        char szValue[64];
        // Each field is written as its kind says, whatever it holds.
        switch (key.kind) {
        case kSettingBool:
            std::snprintf(szValue, sizeof(szValue), "%s", *pvField ? "true" : "false");
            break;
        case kSettingInt: {
            int32_t i;
            std::memcpy(&i, pvField, sizeof(i));
            std::snprintf(szValue, sizeof(szValue), "%d", i);
            break;
        }
        case kSettingUInt: {
            uint32_t u;
            std::memcpy(&u, pvField, sizeof(u));
            std::snprintf(szValue, sizeof(szValue), "%u", u);
            break;
        }
        case kSettingFloat: {
            float f;
            std::memcpy(&f, pvField, sizeof(f));
            std::snprintf(szValue, sizeof(szValue), "%f", double(f));
            break;
        }
        }
        *pOut += std::string(key.pszName) + "=" + szValue + "\r\n";
    }
}

bool ParseSettingsTextOf(std::span<const SQvSettingKey> keys, SQvGraphicsConfig *pOut, const char *pszText,
                         std::string *pErrors)
{
    SQvGraphicsConfig config;
    ApplyPlatformDisplayDefaults(&config);
    if (!pszText) {
        *pOut = config;
        return true;
    }
    const char *pch = pszText;
    while (*pch) {
        const char *pchLineEnd = pch + std::strcspn(pch, "\r\n");
        const std::string line(pch, pchLineEnd);
        const char *pchEquals = std::strchr(pch, '=');
        if (!pchEquals) {
            AppendError(pErrors, "Missing equality sign in: ", line);
            return false;
        }
        // The name is taken exactly, blanks included; one that runs past the line is unknown.
        const std::string name(pch, pchEquals);
        const SQvSettingKey *pkey = PFindSettingKey(keys, name.c_str());
        if (!pkey) {
            AppendError(pErrors, "Unknown parameter found: ", line);
            return false;
        }
        if (!FReadValue(*pkey, std::string(pchEquals + 1, pchLineEnd),
                        reinterpret_cast<char *>(&config) + pkey->ibField)) {
            AppendError(pErrors, "Error while reading ", line);
            return false;
        }
        pch = pchLineEnd;
        while (*pch == '\r' || *pch == '\n')
            ++pch;
    }
    *pOut = config;
    return true;
}

} // namespace qv
