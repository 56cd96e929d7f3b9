#pragma once

#include "extern/qvapp/Src/qvgraphicsconfig.h"

#include <cstdint>
#include <string>

// The persistent user settings, kept in the current user's registry under the product's key,
// one key per section, with an in-memory cache in front. The typed reads and writes belong to
// the main thread (the store takes no lock); the key table is fixed after Init and may be read
// from any thread.
namespace qv {

constexpr char kszProductRegistryKey[] = "Software\\Corvello\\Quillmarch EMBERFOLD";
constexpr int kcchRegistryPathMax = 255;

enum QvSettingsSection : int
{
    kSectionRoot = 0,     // the product's key itself
    kSectionGraphics = 1, // the display record and other graphics values
    kSectionVR = 2,       // the display record read or written with the second-section flag
    kSectionInput = 3,
    kSectionEyetracking = 4,
};
constexpr int kcSettingsSection = 5;

// Answers whether the archive of the highest texture quality is installed.
class IQvTextureArchiveQuery
{
public:
    virtual ~IQvTextureArchiveQuery() = default;
    virtual bool FIsInstalled() const = 0;
};

using PfnSettingKey = void (*)(void *pvContext, const char *pszName, void *pvField, QvSettingKind kind);

class IQvSettings
{
public:
    // Frees the options menu's records, the cache and the key table.
    virtual ~IQvSettings() = default;
    // Builds the key table and the presets.
    virtual bool Init() = 0;

    // Plain reads: false when the value is missing, leaving the output unchanged. The OrDefault
    // forms then set the output to the default and return the result of writing it back.
    virtual bool GetStringOrDefault(const char *pszName, int section, std::string *pOut,
                                    const char *pszDefault) = 0;
    virtual bool GetString(const char *pszName, int section, std::string *pOut) = 0;
    virtual bool GetBoolOrDefault(const char *pszName, int section, bool *pOut, const bool *pDefault) = 0;
    virtual bool GetBool(const char *pszName, int section, bool *pOut) = 0;
    virtual bool GetFloatOrDefault(const char *pszName, int section, float *pOut, const float *pDefault) = 0;
    virtual bool GetFloat(const char *pszName, int section, float *pOut) = 0;
    virtual bool GetUIntOrDefault(const char *pszName, int section, uint32_t *pOut,
                                  const uint32_t *pDefault) = 0;
    virtual bool GetUInt(const char *pszName, int section, uint32_t *pOut) = 0;
    virtual bool GetIntOrDefault(const char *pszName, int section, int32_t *pOut,
                                 const int32_t *pDefault) = 0;
    virtual bool GetInt(const char *pszName, int section, int32_t *pOut) = 0;
    // Every stored key of the record; a key that cannot be read leaves its field. True when all
    // were read.
    virtual bool ReadDisplayRecord(SQvGraphicsConfig *pConfig, bool fSecondSection) = 0;

    // Writes: false when the value could not be stored; the cache then keeps its old entry.
    virtual bool SetString(const char *pszName, int section, const char *pszValue) = 0;
    virtual bool SetBool(const char *pszName, int section, bool fValue) = 0;
    // Stored as the value times 1000, truncated toward zero.
    virtual bool SetFloat(const char *pszName, int section, float value) = 0;
    virtual bool SetUInt(const char *pszName, int section, uint32_t value) = 0;
    virtual bool SetInt(const char *pszName, int section, int32_t value) = 0;
    virtual bool WriteDisplayRecord(const SQvGraphicsConfig &config, bool fSecondSection) = 0;

    // The first preset level whose validated preset fields match, else kPresetCustom.
    virtual int MatchPreset(const SQvGraphicsConfig &config) = 0;
    // Copies the preset fields of a level; other levels change nothing.
    virtual void ApplyPreset(int level, SQvGraphicsConfig *pConfig) = 0;
    virtual const SQvSettingKey *FindKey(const char *pszName) const = 0;
    virtual void ForEachKey(SQvGraphicsConfig *pConfig, PfnSettingKey pfn, void *pvContext) const = 0;
    // One line per stored key, "name=value" and CR LF, in key table order.
    virtual bool WriteSettingsText(const SQvGraphicsConfig &config, std::string *pOut) const = 0;
    // The platform defaults overwritten by the lines of the text; the output changes only on
    // success. Errors are appended to *pErrors when given.
    virtual bool ParseSettingsText(SQvGraphicsConfig *pOut, const char *pszText,
                                   std::string *pErrors) const = 0;

    // The options menu's three records.
    virtual SQvGraphicsConfig *PDisplayRecordBlock() = 0;
    // Stored, not owned.
    virtual void SetTextureArchiveQuery(const IQvTextureArchiveQuery *pQuery) = 0;
    virtual const IQvTextureArchiveQuery *PTextureArchiveQuery() const = 0;
};

IQvSettings *NewSettings();

} // namespace qv
