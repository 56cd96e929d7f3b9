#include "ne/profile/savestream.h"

#include "ne/core/hashname.h"
#include "ne/core/stream.h"
#include "ne/reflect/enumtable.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

constexpr uint32_t kguardSave = 0xBADBAD13; // the tag 0 of a section guard
constexpr uint32_t kEndSave = 0xDEADFEED;
constexpr char kszNil[] = "Nil";

const int32_t s_atypeSave[] = {
    ENUMTYPE_Btnmapk,   ENUMTYPE_Contork,  ENUMTYPE_Stusk,         ENUMTYPE_Hupk,       ENUMTYPE_Sgwcurk,
    ENUMTYPE_Ldk,       ENUMTYPE_Gdk,      ENUMTYPE_Cik,           ENUMTYPE_Chlgk,      ENUMTYPE_Shopk,
    ENUMTYPE_Shoplock,  ENUMTYPE_Ammok,    ENUMTYPE_Geark,         ENUMTYPE_Gearslotk,  ENUMTYPE_Sgwskink,
    ENUMTYPE_Skinslotk, ENUMTYPE_Augslotk, ENUMTYPE_Augmentk,      ENUMTYPE_Augpassk,   ENUMTYPE_Prefecture,
    ENUMTYPE_Regionk,   ENUMTYPE_Subtitlecolor, ENUMTYPE_Sgwweeklyrwdk, ENUMTYPE_Asim, ENUMTYPE_Minigctlsk,
    ENUMTYPE_Targlockk, ENUMTYPE_Rumpref,
};

std::string Lower(const char *psz)
{
    std::string str(psz);
    for (char &ch : str)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return str;
}

// The names of one save enum with their look-ups.
struct SEnumNames
{
    std::unique_ptr<std::string[]> astrName; // reflected name or placeholder, by value
    int32_t c = 0;
    std::unordered_map<std::string, int32_t> mpName; // lower-case name -> value
    std::unordered_map<uint64_t, int32_t> mpHash;
};

// Built once, on first use, for every save enum (thread-safe static initialisation): the save
// worker and the main thread may both read names.
const std::unordered_map<int32_t, SEnumNames> &MpEnumNames()
{
    static const std::unordered_map<int32_t, SEnumNames> s_mp = [] {
        std::unordered_map<int32_t, SEnumNames> mp;
        for (int32_t type : s_atypeSave) {
            const SEnumType *ptype = PEnumType(type);
            SEnumNames &names = mp[type];
            names.c = ptype->cValue;
            names.astrName.reset(new std::string[size_t(names.c)]);
            for (int32_t value = 0; value < names.c; ++value) {
                const char *psz = PszPlainValueName(ptype, value);
                std::string &str = names.astrName[size_t(value)];
                str = psz ? psz : "Unnamed" + std::to_string(value);
                names.mpName.emplace(Lower(str.c_str()), value);
                const std::string strFull = std::string(ptype->pszTag) + "_" + str;
                names.mpHash.emplace(uint64_t(HashName(strFull.c_str())), value);
            }
        }
        return mp;
    }();
    return s_mp;
}

const SEnumNames *PNames(int32_t type)
{
    const auto &mp = MpEnumNames();
    auto it = mp.find(type);
    return it == mp.end() ? nullptr : &it->second;
}

} // namespace

const char *PszSaveName(int32_t type, int32_t value)
{
    const SEnumNames *pnames = PNames(type);
    if (!pnames || value < 0 || value >= pnames->c)
        return kszNil;
    return pnames->astrName[size_t(value)].c_str();
}

bool FSaveValueFromName(int32_t type, const char *pszName, int32_t *pvalue)
{
    if (!pszName || !pszName[0] || CompareSzNoCase(pszName, kszNil) == 0) {
        *pvalue = -1;
        return true;
    }
    const SEnumNames *pnames = PNames(type);
    if (!pnames)
        return false;
    auto it = pnames->mpName.find(Lower(pszName));
    if (it == pnames->mpName.end())
        return false;
    *pvalue = it->second;
    return true;
}

uint64_t SaveHashFromValue(int32_t type, int32_t value)
{
    const SEnumNames *pnames = PNames(type);
    if (!pnames || value < 0 || value >= pnames->c)
        return ~0ull;
    const std::string strFull = std::string(PEnumType(type)->pszTag) + "_" + pnames->astrName[size_t(value)];
    return uint64_t(HashName(strFull.c_str()));
}

bool FSaveValueFromHash(int32_t type, uint64_t hash, int32_t *pvalue)
{
    if (hash == ~0ull) {
        *pvalue = -1;
        return true;
    }
    const SEnumNames *pnames = PNames(type);
    if (!pnames)
        return false;
    auto it = pnames->mpHash.find(hash);
    if (it == pnames->mpHash.end())
        return false;
    *pvalue = it->second;
    return true;
}

int32_t CSaveEnumValues(int32_t type)
{
    const SEnumNames *pnames = PNames(type);
    return pnames ? pnames->c : 0;
}

// SSaveWriter

void SSaveWriter::U8(uint32_t b)
{
    pstream->WriteU8(b);
}

void SSaveWriter::U16(uint32_t w)
{
    pstream->WriteU16(w);
}

void SSaveWriter::U24(uint32_t u)
{
    pstream->WriteU24(u);
}

void SSaveWriter::U32(uint32_t u)
{
    pstream->WriteU32(u);
}

void SSaveWriter::U64(uint64_t qw)
{
    pstream->WriteU64(qw);
}

void SSaveWriter::Float(float fl)
{
    pstream->WriteFloat(fl);
}

void SSaveWriter::Str(const char *psz)
{
    const uint32_t cch = psz ? uint32_t(std::strlen(psz)) : 0;
    pstream->WriteU32(cch);
    pstream->Write(int32_t(cch), psz);
}

void SSaveWriter::Guard()
{
    pstream->WriteU32(kguardSave);
}

void SSaveWriter::End()
{
    pstream->WriteU32(kEndSave);
}

// SSaveReader

bool SSaveReader::FError() const
{
    return pstream->FError();
}

uint64_t SSaveReader::CbLeft() const
{
    const uint64_t cb = pstream->Size();
    const uint64_t ib = pstream->Tell();
    return ib < cb ? cb - ib : 0;
}

void SSaveReader::Trace(const char *psz, int i, const char *pszFormat, ...)
{
    std::fprintf(pfTrace, "%*s%s", cIndent * 2, "", psz);
    if (i >= 0)
        std::fprintf(pfTrace, "[%d]", i);
    std::fputs(" = ", pfTrace);
    va_list args;
    va_start(args, pszFormat);
    std::vfprintf(pfTrace, pszFormat, args);
    va_end(args);
    std::fputc('\n', pfTrace);
}

void SSaveReader::Open(const char *psz, int i)
{
    if (pfTrace) {
        std::fprintf(pfTrace, "%*s%s", cIndent * 2, "", psz);
        if (i >= 0)
            std::fprintf(pfTrace, "[%d]", i);
        std::fputs(":\n", pfTrace);
    }
    ++cIndent;
}

uint8_t SSaveReader::U8(const char *psz, int i)
{
    const uint8_t b = pstream->ReadU8();
    if (pfTrace)
        Trace(psz, i, "%u", b);
    return b;
}

int32_t SSaveReader::I8(const char *psz, int i)
{
    const int32_t n = pstream->ReadI8();
    if (pfTrace)
        Trace(psz, i, "%d", n);
    return n;
}

uint16_t SSaveReader::U16(const char *psz, int i)
{
    const uint16_t w = pstream->ReadU16();
    if (pfTrace)
        Trace(psz, i, "%u", w);
    return w;
}

uint32_t SSaveReader::U24(const char *psz, int i)
{
    const uint32_t u = pstream->ReadU24();
    if (pfTrace)
        Trace(psz, i, "%u", u);
    return u;
}

uint32_t SSaveReader::U32(const char *psz, int i)
{
    const uint32_t u = pstream->ReadU32();
    if (pfTrace)
        Trace(psz, i, "%u", u);
    return u;
}

uint64_t SSaveReader::U64(const char *psz, int i)
{
    const uint64_t qw = pstream->ReadU64();
    if (pfTrace)
        Trace(psz, i, "0x%016llx", static_cast<unsigned long long>(qw));
    return qw;
}

float SSaveReader::Float(const char *psz, int i)
{
    const float fl = pstream->ReadFloat();
    if (pfTrace)
        Trace(psz, i, "%.9g", double(fl));
    return fl;
}

CStr SSaveReader::Str(const char *psz, int i)
{
    CStr str = pstream->ReadString();
    if (pfTrace)
        Trace(psz, i, "\"%s\"", str.Psz());
    return str;
}

bool SSaveReader::Name(int32_t type, int32_t *pvalue, const char *psz, int i)
{
    const CStr str = pstream->ReadString();
    const bool fKnown = !pstream->FError() && FSaveValueFromName(type, str.Psz(), pvalue);
    if (pfTrace)
        Trace(psz, i, "\"%s\"%s", str.Psz(), fKnown ? "" : " (unknown)");
    return fKnown;
}

bool SSaveReader::Hash(int32_t type, int32_t *pvalue, const char *psz, int i)
{
    const uint64_t hash = pstream->ReadU64();
    const bool fKnown = FSaveValueFromHash(type, hash, pvalue);
    if (pfTrace) {
        int32_t value = -1;
        FSaveValueFromHash(type, hash, &value);
        Trace(psz, i, "0x%016llx (%s)", static_cast<unsigned long long>(hash),
              fKnown ? PszSaveName(type, value) : "unknown");
    }
    return fKnown;
}

bool SSaveReader::FGuard(const char *psz)
{
    const uint32_t u = pstream->ReadU32();
    if (pfTrace)
        Trace(psz, -1, "0x%08x%s", u, u == kguardSave ? "" : " (bad)");
    return u == kguardSave;
}

void SSaveReader::Skip(uint64_t cb, const char *psz)
{
    pstream->Skip(cb);
    if (pfTrace)
        Trace(psz, -1, "(%llu bytes skipped)", static_cast<unsigned long long>(cb));
}
