#include "ne/core/hashname.h"
#include "ne/core/json.h"
#include "ne/core/language.h"
#include "ne/online/netconfig.h"
#include "ne/reflect/enumreflect.h"
#include "ne/script/splicelist.h"

#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

// The configuration record: a root object whose "wispenconfig" object holds named members, most
// of them values under the hash of their name.

namespace {

constexpr int kcchKeyHex = 64;
constexpr int32_t kSpliceTypeVariant = 18; // the element type of the value lists

// The entry names of the store labels: the co-op mode, then the upgrade paths between editions
// and console generations.
constexpr const char *kapszStoreLabel[kcConfigStoreLabel] = {
    "coop",
    "standard_to_deluxe",
    "standard_to_ultimate",
    "deluxe_to_ultimate",
    "previous_gen_standard",
    "previous_gen_deluxe",
    "previous_gen_ultimate",
    "cross_gen_standard",
    "cross_gen_deluxe",
    "cross_gen_ultimate",
    "expansion",
    "expansion_bundle",
};

constexpr const char *kapszHostMember[kcConfigHost] = {"mm2_host", "mm_host_beta", "mm_host_focus", "coord_host",
                                                      "rendezvous_host"};

bool FIs(const CStr &strName, const char *psz)
{
    return strcasecmp(strName.Psz(), psz) == 0;
}

// A key of 32 bytes from 64 leading hex digits; fewer give 32 zero bytes.
SConfigKey KeyFromHex(const CStr &str)
{
    SConfigKey key;
    key.kind = 1;
    const char *psz = str.Psz();
    for (int i = 0; i < kcchKeyHex; ++i) {
        if (NibbleOfHex(psz[i]) < 0)
            return key;
    }
    for (int i = 0; i < 32; ++i)
        key.ab[i] = uint8_t(NibbleOfHex(psz[2 * i]) << 4 | NibbleOfHex(psz[2 * i + 1]));
    return key;
}

bool FConvertValue(const CJsonValue *pjson, CVariant *pvar);

// "TAG:Value" names an enum value, anything else stands for its name hash. False when the text
// is split in two but either half names nothing.
bool FConvertString(const CStr &str, CVariant *pvar)
{
    const char *psz = str.Psz();
    const char *pchColon = std::strchr(psz, ':');
    if (!pchColon || std::strchr(pchColon + 1, ':')) {
        pvar->AssignOid(uint64_t(HashName(psz)));
        return true;
    }
    const std::string strTag(psz, size_t(pchColon - psz));
    int32_t type = -1;
    int32_t value = -1;
    if (!FTypeIdFromTag(strTag.c_str(), &type) || type < 0 ||
        !FEnumValueFromNameAnyType(pchColon + 1, type, &value))
        return false;
    pvar->AssignEnum(type, value);
    return true;
}

bool FConvertArray(const CJsonValue *pjson, CVariant *pvar)
{
    const int c = pjson->CElement();
    if (c > CSpliceList::s_cElementMax)
        return false;
    std::vector<CVariant> vvar(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i) {
        if (!FConvertValue(pjson->PElement(i), &vvar[size_t(i)]))
            return false;
    }
    CSpliceList *plist = PSpliceListNew(c, vvar.data(), kVarkVariant, CSpliceList::kModeOwned);
    if (!plist)
        return false;
    pvar->AssignList(plist, kSpliceTypeVariant);
    return true;
}

bool FConvertValue(const CJsonValue *pjson, CVariant *pvar)
{
    switch (pjson->m_jsonk) {
    case JSONK_Bool:
        pvar->AssignBool(pjson->m_f);
        return true;
    case JSONK_Int:
        if (pjson->m_n >= INT32_MIN && pjson->m_n <= INT32_MAX)
            pvar->AssignInt(int32_t(pjson->m_n));
        else
            pvar->AssignFloat(float(pjson->m_n));
        return true;
    case JSONK_Float:
        pvar->AssignFloat(float(pjson->m_g));
        return true;
    case JSONK_String:
        return FConvertString(pjson->m_str, pvar);
    case JSONK_Array:
        return FConvertArray(pjson, pvar);
    default:
        return false;
    }
}

void ParseMotd(const CJsonValue *pjson, SOnlineConfigData *pdata)
{
    if (pjson->m_jsonk != JSONK_Object)
        return;
    pjson->ForEachMember([pdata](const CStr &strName, CJsonValue *pjsonLang) {
        const CJsonValue *pjsonText = CJsonValue::PMember(pjsonLang, "text", &s_jsonEmpty);
        if (pjsonLang->m_jsonk != JSONK_Object || pjsonText->m_jsonk != JSONK_String)
            return;
        // The first language whose two-letter code matches.
        for (int language = 0; language < kcMotdLanguage; ++language) {
            if (strcasecmp(strName.Psz(), LanguageShortCode(language)) == 0) {
                pdata->astrMotd[language] = pjsonText->m_str;
                return;
            }
        }
    });
}

void ParseStoreLabels(const CJsonValue *pjson, SOnlineConfigData *pdata)
{
    if (pjson->m_jsonk != JSONK_Object)
        return;
    for (int i = 0; i < kcConfigStoreLabel; ++i) {
        const CJsonValue *pjsonEntry = CJsonValue::PMember(pjson, kapszStoreLabel[i], &s_jsonEmpty);
        SConfigStoreLabel &label = pdata->astorelabel[i];
        if (pjsonEntry->m_jsonk == JSONK_Null) {
            label.fPresent = true;
            label.serviceLabel = -1;
            label.strProductLabel = CStr();
            continue;
        }
        const CJsonValue *pjsonService = CJsonValue::PMember(pjsonEntry, "service_label", &s_jsonEmpty);
        const CJsonValue *pjsonProduct = CJsonValue::PMember(pjsonEntry, "product_label", &s_jsonEmpty);
        if (pjsonService->m_jsonk == JSONK_Int && pjsonProduct->m_jsonk == JSONK_String) {
            label.fPresent = true;
            label.serviceLabel = int32_t(uint32_t(uint64_t(pjsonService->m_n)));
            label.strProductLabel = pjsonProduct->m_str;
        }
    }
}

void ParseCountryRegions(const CJsonValue *pjson, SOnlineConfigData *pdata)
{
    if (pjson->m_jsonk != JSONK_Array)
        return;
    for (int i = 0; i < pjson->CElement(); ++i) {
        const CJsonValue *pjsonElem = pjson->PElement(i);
        const CJsonValue *pjsonCountry = CJsonValue::PMember(pjsonElem, "country", &s_jsonEmpty);
        const CJsonValue *pjsonRegion = CJsonValue::PMember(pjsonElem, "region", &s_jsonEmpty);
        if (pjsonElem->m_jsonk != JSONK_Object || pjsonCountry->m_jsonk != JSONK_String ||
            pjsonCountry->m_str.Cch() != 2 || pjsonRegion->m_jsonk != JSONK_Int)
            continue;
        const int64_t region = pjsonRegion->m_n;
        if (region < -1 || region > 3)
            continue;
        pdata->vcountryregion.push_back({pjsonCountry->m_str, int32_t(region)});
    }
}

void ParseMember(const CStr &strName, const CJsonValue *pjson, SOnlineConfigData *pdata)
{
    if (FIs(strName, "packs"))
        return;
    if (FIs(strName, "keyc") || FIs(strName, "keyf")) {
        if (pjson->m_jsonk == JSONK_String)
            (FIs(strName, "keyc") ? pdata->keyContent : pdata->keyFile) = KeyFromHex(pjson->m_str);
        return;
    }
    if (FIs(strName, "motd")) {
        ParseMotd(pjson, pdata);
        return;
    }
    for (int i = 0; i < kcConfigHost; ++i) {
        if (FIs(strName, kapszHostMember[i])) {
            if (pjson->m_jsonk == JSONK_String)
                pdata->astrHost[i] = pjson->m_str;
            return;
        }
    }
    if (FIs(strName, "store_labels")) {
        ParseStoreLabels(pjson, pdata);
        return;
    }
    if (FIs(strName, "country_regions")) {
        ParseCountryRegions(pjson, pdata);
        return;
    }
    CVariant var;
    if (FConvertValue(pjson, &var))
        pdata->StoreValue(uint64_t(HashName(strName.Psz())), var);
}

} // namespace

bool SOnlineConfigData::Parse(const uint8_t abDigestResponse[kcbConfigDigest], const char *pch, int cch,
                              uint64_t usNow)
{
    Reset();
    std::memcpy(abDigest, abDigestResponse, kcbConfigDigest);
    CJsonValue *pjsonRoot = &s_jsonEmpty;
    CJsonValue::ParseText(uint64_t(cch), pch, &pjsonRoot);
    const CJsonValue *pjsonConfig = CJsonValue::PMember(pjsonRoot, "wispenconfig", &s_jsonEmpty);
    const bool fOk = pjsonRoot->m_jsonk != JSONK_Error && pjsonConfig->m_jsonk == JSONK_Object;
    if (fOk) {
        pjsonConfig->ForEachMember(
            [this](const CStr &strName, CJsonValue *pjson) { ParseMember(strName, pjson, this); });
        if (keyContent.FEmpty() || keyFile.FEmpty()) {
            // Without keys of its own the record is known by the digest of the response.
            keyContent.kind = keyFile.kind = 0;
            std::memset(keyContent.ab, 0, sizeof(keyContent.ab));
            std::memcpy(keyContent.ab, abDigestResponse, kcbConfigDigest);
            keyFile = keyContent;
        }
        loaded = true;
        loadTime = usNow;
    }
    ReleaseJsonValue(&pjsonRoot);
    return fOk;
}
