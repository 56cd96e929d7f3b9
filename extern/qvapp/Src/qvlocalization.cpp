#include "extern/qvapp/Src/qvlocalization.h"

#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsteam.h"
#include "extern/qvapp/Src/qvtext.h"

#include <cstring>
#include <strings.h>

namespace qv {
namespace {

constexpr char kszNoText[] = "?";
constexpr char kszDefaultLanguage[] = "default";

// Continents in order; countries that lie in two continents are listed under both.
constexpr SQvCountry kaCountry[kcCountryRow] = {
    {"AF", "AO"}, {"AF", "BF"}, {"AF", "BI"}, {"AF", "BJ"}, {"AF", "BW"}, {"AF", "CD"}, {"AF", "CF"},
    {"AF", "CG"}, {"AF", "CI"}, {"AF", "CM"}, {"AF", "CV"}, {"AF", "DJ"}, {"AF", "DZ"}, {"AF", "EG"},
    {"AF", "EH"}, {"AF", "ER"}, {"AF", "ET"}, {"AF", "GA"}, {"AF", "GH"}, {"AF", "GM"}, {"AF", "GN"},
    {"AF", "GQ"}, {"AF", "GW"}, {"AF", "KE"}, {"AF", "KM"}, {"AF", "LR"}, {"AF", "LS"}, {"AF", "LY"},
    {"AF", "MA"}, {"AF", "MG"}, {"AF", "ML"}, {"AF", "MR"}, {"AF", "MU"}, {"AF", "MW"}, {"AF", "MZ"},
    {"AF", "NA"}, {"AF", "NE"}, {"AF", "NG"}, {"AF", "RE"}, {"AF", "RW"}, {"AF", "SC"}, {"AF", "SD"},
    {"AF", "SH"}, {"AF", "SL"}, {"AF", "SN"}, {"AF", "SO"}, {"AF", "SS"}, {"AF", "ST"}, {"AF", "SZ"},
    {"AF", "TD"}, {"AF", "TG"}, {"AF", "TN"}, {"AF", "TZ"}, {"AF", "UG"}, {"AF", "YT"}, {"AF", "ZA"},
    {"AF", "ZM"}, {"AF", "ZW"}, {"AN", "AQ"}, {"AN", "BV"}, {"AN", "GS"}, {"AN", "HM"}, {"AN", "TF"},
    {"AS", "AE"}, {"AS", "AF"}, {"AS", "AM"}, {"AS", "AZ"}, {"AS", "BD"}, {"AS", "BH"}, {"AS", "BN"},
    {"AS", "BT"}, {"AS", "CC"}, {"AS", "CN"}, {"AS", "CX"}, {"AS", "CY"}, {"AS", "GE"}, {"AS", "HK"},
    {"AS", "ID"}, {"AS", "IL"}, {"AS", "IN"}, {"AS", "IO"}, {"AS", "IQ"}, {"AS", "IR"}, {"AS", "JO"},
    {"AS", "JP"}, {"AS", "KG"}, {"AS", "KH"}, {"AS", "KP"}, {"AS", "KR"}, {"AS", "KW"}, {"AS", "KZ"},
    {"AS", "LA"}, {"AS", "LB"}, {"AS", "LK"}, {"AS", "MM"}, {"AS", "MN"}, {"AS", "MO"}, {"AS", "MV"},
    {"AS", "MY"}, {"AS", "NP"}, {"AS", "OM"}, {"AS", "PH"}, {"AS", "PK"}, {"AS", "PS"}, {"AS", "QA"},
    {"AS", "RU"}, {"AS", "SA"}, {"AS", "SG"}, {"AS", "SY"}, {"AS", "TH"}, {"AS", "TJ"}, {"AS", "TL"},
    {"AS", "TM"}, {"AS", "TR"}, {"AS", "TW"}, {"AS", "UZ"}, {"AS", "VN"}, {"AS", "XD"}, {"AS", "XE"},
    {"AS", "XS"}, {"AS", "YE"}, {"EU", "AD"}, {"EU", "AL"}, {"EU", "AM"}, {"EU", "AT"}, {"EU", "AX"},
    {"EU", "AZ"}, {"EU", "BA"}, {"EU", "BE"}, {"EU", "BG"}, {"EU", "BY"}, {"EU", "CH"}, {"EU", "CY"},
    {"EU", "CZ"}, {"EU", "DE"}, {"EU", "DK"}, {"EU", "EE"}, {"EU", "ES"}, {"EU", "FI"}, {"EU", "FO"},
    {"EU", "FR"}, {"EU", "GB"}, {"EU", "GE"}, {"EU", "GG"}, {"EU", "GI"}, {"EU", "GR"}, {"EU", "HR"},
    {"EU", "HU"}, {"EU", "IE"}, {"EU", "IM"}, {"EU", "IS"}, {"EU", "IT"}, {"EU", "JE"}, {"EU", "KZ"},
    {"EU", "LI"}, {"EU", "LT"}, {"EU", "LU"}, {"EU", "LV"}, {"EU", "MC"}, {"EU", "MD"}, {"EU", "ME"},
    {"EU", "MK"}, {"EU", "MT"}, {"EU", "NL"}, {"EU", "NO"}, {"EU", "PL"}, {"EU", "PT"}, {"EU", "RO"},
    {"EU", "RS"}, {"EU", "RU"}, {"EU", "SE"}, {"EU", "SI"}, {"EU", "SJ"}, {"EU", "SK"}, {"EU", "SM"},
    {"EU", "TR"}, {"EU", "UA"}, {"EU", "VA"}, {"NA", "AG"}, {"NA", "AI"}, {"NA", "AN"}, {"NA", "AW"},
    {"NA", "BB"}, {"NA", "BL"}, {"NA", "BM"}, {"NA", "BQ"}, {"NA", "BS"}, {"NA", "BZ"}, {"NA", "CA"},
    {"NA", "CR"}, {"NA", "CU"}, {"NA", "CW"}, {"NA", "DM"}, {"NA", "DO"}, {"NA", "GD"}, {"NA", "GL"},
    {"NA", "GP"}, {"NA", "GT"}, {"NA", "HN"}, {"NA", "HT"}, {"NA", "JM"}, {"NA", "KN"}, {"NA", "KY"},
    {"NA", "LC"}, {"NA", "MF"}, {"NA", "MQ"}, {"NA", "MS"}, {"NA", "MX"}, {"NA", "NI"}, {"NA", "PA"},
    {"NA", "PM"}, {"NA", "PR"}, {"NA", "SV"}, {"NA", "SX"}, {"NA", "TC"}, {"NA", "TT"}, {"NA", "UM"},
    {"NA", "US"}, {"NA", "VC"}, {"NA", "VG"}, {"NA", "VI"}, {"OC", "AS"}, {"OC", "AU"}, {"OC", "CK"},
    {"OC", "FJ"}, {"OC", "FM"}, {"OC", "GU"}, {"OC", "KI"}, {"OC", "MH"}, {"OC", "MP"}, {"OC", "NC"},
    {"OC", "NF"}, {"OC", "NR"}, {"OC", "NU"}, {"OC", "NZ"}, {"OC", "PF"}, {"OC", "PG"}, {"OC", "PN"},
    {"OC", "PW"}, {"OC", "SB"}, {"OC", "TK"}, {"OC", "TO"}, {"OC", "TV"}, {"OC", "UM"}, {"OC", "VU"},
    {"OC", "WF"}, {"OC", "WS"}, {"OC", "XX"}, {"SA", "AR"}, {"SA", "BO"}, {"SA", "BR"}, {"SA", "CL"},
    {"SA", "CO"}, {"SA", "EC"}, {"SA", "FK"}, {"SA", "GF"}, {"SA", "GY"}, {"SA", "PE"}, {"SA", "PY"},
    {"SA", "SR"}, {"SA", "UY"}, {"SA", "VE"},
};

class QvLocalizationImpl final : public IQvLocalization
{
public:
    void SetTextProvider(IQvTextProvider *pprovider) override { m_pprovider = pprovider; }
    void GetGameLanguage(std::string *pOut) override;
    void ListCountries(std::vector<const SQvCountry *> *pOut) override;
    int CountryCount() override { return kcCountryRow; }
    const SQvCountry *FindCountry(const char *pszCountry) override;
    void ListCountriesOfContinent(std::vector<const SQvCountry *> *pOut, const char *pszContinent) override;
    void GetText(std::string *pOut, const char *pszKey, int flag) override;

private:
    IQvTextProvider *m_pprovider = nullptr;
};

void QvLocalizationImpl::GetGameLanguage(std::string *pOut)
{
    IQvSteam *psteam = GetSteam();
    *pOut = psteam && psteam->FIsInitialized() ? psteam->GetGameLanguage() : std::string(kszDefaultLanguage);
}

void QvLocalizationImpl::ListCountries(std::vector<const SQvCountry *> *pOut)
{
    pOut->clear();
    for (const SQvCountry &country : kaCountry)
        pOut->push_back(&country);
}

const SQvCountry *QvLocalizationImpl::FindCountry(const char *pszCountry)
{
    if (!pszCountry)
        return nullptr;
    for (const SQvCountry &country : kaCountry)
        if (strcasecmp(country.szCountry, pszCountry) == 0)
            return &country;
    return nullptr;
}

void QvLocalizationImpl::ListCountriesOfContinent(std::vector<const SQvCountry *> *pOut,
                                                  const char *pszContinent)
{
    pOut->clear();
    if (!pszContinent)
        return;
    for (const SQvCountry &country : kaCountry)
        if (strcasecmp(country.szContinent, pszContinent) == 0)
            pOut->push_back(&country);
}

void QvLocalizationImpl::GetText(std::string *pOut, const char *pszKey, int flag)
{
    pOut->clear();
    if (m_pprovider && pszKey && m_pprovider->FLookUpText(pOut, flag, pszKey))
        return;
    *pOut = std::string(kszNoText) + (pszKey ? pszKey : "");
}

} // namespace

IQvLocalization *NewLocalization()
{
    return new QvLocalizationImpl;
}

std::u16string LocalizedTextW(const char *pszKey, int flag)
{
    std::string text = std::string(kszNoText) + (pszKey ? pszKey : "");
    if (IQvLocalization *ploc = FServicesCreated() ? GetLocalization() : nullptr)
        ploc->GetText(&text, pszKey, flag);
    return MultiByteToWide(text.data(), int(text.size()));
}

} // namespace qv
