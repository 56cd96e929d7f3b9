#pragma once

#include <string>
#include <vector>

// The localisation service (service slot 7): platform texts by key through the engine's text
// provider, the store's game language, and a fixed table of countries by continent. It owns no
// texts. Main thread.
namespace qv {

// The engine's text source: fills pOut and returns true when it has a text for the key.
class IQvTextProvider
{
public:
    virtual ~IQvTextProvider() = default;
    virtual bool FLookUpText(std::string *pOut, int flag, const char *pszKey) = 0;
};

// One row of the country table: two-letter continent and country codes.
struct SQvCountry
{
    char szContinent[3];
    char szCountry[3];
};

constexpr int kcCountryRow = 262;

class IQvLocalization
{
public:
    virtual ~IQvLocalization() = default;
    // Not owned; null until the engine hands it over.
    virtual void SetTextProvider(IQvTextProvider *pprovider) = 0;
    // The store's game language, "default" without a store.
    virtual void GetGameLanguage(std::string *pOut) = 0;
    virtual void ListCountries(std::vector<const SQvCountry *> *pOut) = 0;
    virtual int CountryCount() = 0;
    // The first row of that country code (ASCII case ignored), or null.
    virtual const SQvCountry *FindCountry(const char *pszCountry) = 0;
    virtual void ListCountriesOfContinent(std::vector<const SQvCountry *> *pOut,
                                          const char *pszContinent) = 0;
    // UTF-8 text of the key; "?" followed by the key when the provider has none.
    virtual void GetText(std::string *pOut, const char *pszKey, int flag) = 0;
};

IQvLocalization *NewLocalization();

// The key's text from the localisation service, converted to UTF-16; "?" and the key without
// the service.
std::u16string LocalizedTextW(const char *pszKey, int flag);

} // namespace qv
