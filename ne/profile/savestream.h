#pragma once

#include "ne/core/str.h"
#include "ne/profile/savefeatures.h"

#include <cstdint>
#include <cstdio>

class CInStream;
class COutStream;

// The reflected enums that the save names, by type id.
enum : int32_t
{
    ENUMTYPE_Btnmapk = 14,
    ENUMTYPE_Contork = 15,
    ENUMTYPE_Stusk = 16,
    ENUMTYPE_Hupk = 121,
    ENUMTYPE_Sgwcurk = 123,
    ENUMTYPE_Ldk = 124,
    ENUMTYPE_Gdk = 208,
    ENUMTYPE_Cik = 228,
    ENUMTYPE_Chlgk = 433,
    ENUMTYPE_Shopk = 497,
    ENUMTYPE_Shoplock = 498,
    ENUMTYPE_Ammok = 512,
    ENUMTYPE_Geark = 569,
    ENUMTYPE_Gearslotk = 570,
    ENUMTYPE_Sgwskink = 573,
    ENUMTYPE_Skinslotk = 574,
    ENUMTYPE_Augslotk = 579,
    ENUMTYPE_Augmentk = 582,
    ENUMTYPE_Augpassk = 584,
    ENUMTYPE_Prefecture = 600,
    ENUMTYPE_Regionk = 602,
    ENUMTYPE_Subtitlecolor = 676,
    ENUMTYPE_Sgwweeklyrwdk = 679,
    ENUMTYPE_Asim = 682,
    ENUMTYPE_Minigctlsk = 699,
    ENUMTYPE_Targlockk = 700,
    ENUMTYPE_Rumpref = 701,
};

// Saves store enum values by name, so the names are the format. A value that the reflection
// leaves unnamed is stored under the marked placeholder "Unnamed<value>", which reads back as
// that value. -1 is "Nil".
const char *PszSaveName(int32_t type, int32_t value);
// The value of a stored name, ignoring case. "Nil" and the empty name give -1; false, leaving
// *pvalue, for a name the type does not have.
bool FSaveValueFromName(int32_t type, const char *pszName, int32_t *pvalue);
// HashName of "TAG_Name" (the placeholder included); all ones for -1.
uint64_t SaveHashFromValue(int32_t type, int32_t value);
// All ones gives -1; false, leaving *pvalue, for an unknown hash.
bool FSaveValueFromHash(int32_t type, uint64_t hash, int32_t *pvalue);
// The value count of a save enum.
int32_t CSaveEnumValues(int32_t type);

// The body writer: the save-mode stream (little-endian, 32-bit lengths) with the save's
// encodings of names and hashes.
struct SSaveWriter
{
    COutStream *pstream;

    void U8(uint32_t b);
    void U16(uint32_t w);
    void U24(uint32_t u);
    void U32(uint32_t u);
    void U64(uint64_t qw);
    void Float(float fl);
    void Str(const char *psz); // U32 count, the bytes, no terminator
    void Name(int32_t type, int32_t value) { Str(PszSaveName(type, value)); }
    void Hash(int32_t type, int32_t value) { U64(SaveHashFromValue(type, value)); }
    void Guard();
    void End();
};

// The body reader: the file's version and feature set, the stream, and an optional trace that
// prints every field read as "name = value" (the dump tool's view).
struct SSaveReader
{
    CInStream *pstream = nullptr;
    uint32_t version = 0;
    grfsavefeature grfFeature = 0;
    FILE *pfTrace = nullptr;
    int cIndent = 0;

    bool F(int iFeature) const { return (grfFeature >> iFeature) & 1; }
    bool FError() const;
    // Bytes not yet read.
    uint64_t CbLeft() const;
    // Whether c entries of at least cbEach bytes each can still be in the stream. A count that
    // cannot is a damaged file: nothing is allocated for it.
    bool FCountFits(uint64_t c, uint64_t cbEach) const { return c * cbEach <= CbLeft(); }

    // Each reads one field; a field name (and an index, -1 for none) labels the trace line.
    uint8_t U8(const char *psz, int i = -1);
    int32_t I8(const char *psz, int i = -1);
    uint16_t U16(const char *psz, int i = -1);
    uint32_t U24(const char *psz, int i = -1);
    uint32_t U32(const char *psz, int i = -1);
    int32_t I32(const char *psz, int i = -1) { return int32_t(U32(psz, i)); }
    uint64_t U64(const char *psz, int i = -1);
    float Float(const char *psz, int i = -1);
    CStr Str(const char *psz, int i = -1);
    // A stored name: true with the value (-1 for "Nil" or empty) when the type knows it.
    bool Name(int32_t type, int32_t *pvalue, const char *psz, int i = -1);
    // A stored hash: true with the value when the type knows it (all ones: -1).
    bool Hash(int32_t type, int32_t *pvalue, const char *psz, int i = -1);
    bool FGuard(const char *psz);
    // Skips an obsolete value.
    void Skip(uint64_t cb, const char *psz);

    // Nests the trace lines under a heading.
    void Open(const char *psz, int i = -1);
    void Close() { --cIndent; }

private:
    void Trace(const char *psz, int i, const char *pszFormat, ...) __attribute__((format(printf, 4, 5)));
};
