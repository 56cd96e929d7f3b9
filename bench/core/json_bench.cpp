// Reading a generated 10 MiB JSON document: the engine's reader against
// RapidJSON's in-memory DOM parse.
#include "ne/core/json.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#if QM_HAVE_RAPIDJSON
#include <rapidjson/document.h>
#endif

namespace {

constexpr size_t kcbDocument = 10u << 20;

// An array of records shaped like web-service responses: names and ids,
// numbers of both kinds, flags, nested lists and escaped text.
std::string StrGenerateDocument()
{
    static const char *const s_apszWord[] = {"alpha",          "bravo",       "charlie",    "delta",
                                             "echo",           "fox\\\"trot", "caf\\u00e9", "line\\nbreak",
                                             "\\ud83d\\ude00", "x/y"};
    std::mt19937 rng(7);
    std::string str;
    str.reserve(kcbDocument + 4096);
    str += "[\n";
    char ach[512];
    for (int iRecord = 0; str.size() < kcbDocument; ++iRecord) {
        const char *pszWord = s_apszWord[rng() % std::size(s_apszWord)];
        int cch = std::snprintf(
            ach, sizeof(ach),
            "%s{\"id\": %d, \"name\": \"%s %u\", \"score\": %.6f, \"big\": %lld, \"active\": %s, "
            "\"tags\": [\"%s\", \"%s\", null], \"pos\": {\"x\": %.3f, \"y\": %.3f, \"z\": %.3e}}",
            iRecord ? ",\n" : "", iRecord, pszWord, unsigned(rng()), double(rng()) / 1e6,
            static_cast<long long>(rng()) * 1000003ll, (rng() & 1) ? "true" : "false",
            s_apszWord[rng() % std::size(s_apszWord)], s_apszWord[rng() % std::size(s_apszWord)],
            double(int(rng() % 200000) - 100000) / 7.0, double(rng() % 1000) / 3.0, double(rng()) * 1e-5);
        str.append(ach, size_t(cch));
    }
    str += "\n]\n";
    return str;
}

const std::string &StrDocument()
{
    static const std::string s_str = StrGenerateDocument();
    return s_str;
}

void BM_JsonReadEngine(benchmark::State &state)
{
    const std::string &str = StrDocument();
    for (auto _ : state) {
        CJsonValue *pjson = &s_jsonEmpty;
        CJsonValue::ParseText(str.size(), str.data(), &pjson);
        if (pjson->m_jsonk != JSONK_Array)
            state.SkipWithError("document did not parse");
        benchmark::DoNotOptimize(pjson);
        ReleaseJsonValue(&pjson);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(str.size()));
}
BENCHMARK(BM_JsonReadEngine)->Unit(benchmark::kMillisecond);

#if QM_HAVE_RAPIDJSON
void BM_JsonReadRapidJson(benchmark::State &state)
{
    const std::string &str = StrDocument();
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(str.data(), str.size());
        if (doc.HasParseError() || !doc.IsArray())
            state.SkipWithError("document did not parse");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(str.size()));
}
BENCHMARK(BM_JsonReadRapidJson)->Unit(benchmark::kMillisecond);
#endif

} // namespace
