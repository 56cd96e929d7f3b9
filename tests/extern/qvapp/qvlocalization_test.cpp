#include "extern/qvapp/Src/qvlocalization.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace qv;

class FakeProvider final : public IQvTextProvider
{
public:
    bool FLookUpText(std::string *pOut, int flag, const char *pszKey) override
    {
        lastFlag = flag;
        if (std::strcmp(pszKey, "known") != 0)
            return false;
        *pOut = "Known text";
        return true;
    }
    int lastFlag = -1;
};

TEST(QvLocalization, TextComesFromTheProviderElseIsTheKeyAfterAQuestionMark)
{
    std::unique_ptr<IQvLocalization> ploc(NewLocalization());
    std::string text;
    ploc->GetText(&text, "Launcher_LogAccessFailed", 1);
    EXPECT_EQ(text, "?Launcher_LogAccessFailed");
    FakeProvider provider;
    ploc->SetTextProvider(&provider);
    ploc->GetText(&text, "known", 1);
    EXPECT_EQ(text, "Known text");
    EXPECT_EQ(provider.lastFlag, 1);
    ploc->GetText(&text, "unknown", 0);
    EXPECT_EQ(text, "?unknown");
    ploc->GetGameLanguage(&text);
    EXPECT_EQ(text, "default");
}

TEST(QvLocalization, CountryTableListsContinentsInOrderIgnoringCase)
{
    std::unique_ptr<IQvLocalization> ploc(NewLocalization());
    std::vector<const SQvCountry *> rows;
    ploc->ListCountries(&rows);
    ASSERT_EQ(rows.size(), size_t(kcCountryRow));
    EXPECT_EQ(ploc->CountryCount(), 262);
    EXPECT_STREQ(rows.front()->szCountry, "AO");
    EXPECT_STREQ(rows.back()->szCountry, "VE");

    const SQvCountry *pru = ploc->FindCountry("ru");
    ASSERT_NE(pru, nullptr);
    EXPECT_STREQ(pru->szContinent, "AS");
    EXPECT_EQ(ploc->FindCountry("QQ"), nullptr);

    const struct
    {
        const char *psz;
        size_t c;
    } kaContinent[] = {{"AF", 58}, {"an", 5},  {"AS", 58}, {"EU", 57},
                       {"NA", 43}, {"OC", 27}, {"SA", 14}, {"ZZ", 0}};
    for (const auto &continent : kaContinent) {
        ploc->ListCountriesOfContinent(&rows, continent.psz);
        EXPECT_EQ(rows.size(), continent.c) << continent.psz;
    }
    ploc->ListCountriesOfContinent(&rows, "EU");
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const SQvCountry *p) { return !std::strcmp(p->szCountry, "RU"); }));
}

} // namespace
