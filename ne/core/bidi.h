#pragma once

#include <cstdint>

// Bidirectional reordering of UTF-16 lines for the text layout: the Unicode
// Bidirectional Algorithm in its form before isolates, with mirroring and
// Arabic shaping at right-to-left levels. Text is taken one 16-bit unit at a
// time, so the halves of a surrogate pair are two L characters. Pure
// functions but for the caller's scratch stack; any thread.

// Bidirectional classes. The numbers are fixed: tables and class sets use them.
enum bidik : int
{
    BIDIK_None = 0, // only U+FFFE and U+FFFF
    BIDIK_L = 1,
    BIDIK_R = 2,
    BIDIK_AL = 3,
    BIDIK_EN = 4,
    BIDIK_ES = 5,
    BIDIK_ET = 6,
    BIDIK_AN = 7,
    BIDIK_CS = 8,
    BIDIK_NSM = 9,
    BIDIK_BN = 10,
    BIDIK_B = 11,
    BIDIK_S = 12,
    BIDIK_WS = 13,
    BIDIK_ON = 14,
    BIDIK_LRE = 15,
    BIDIK_LRO = 16,
    BIDIK_RLE = 17,
    BIDIK_RLO = 18,
    BIDIK_PDF = 19,
    BIDIK_LRI = 20, // the isolate codes are taken as BN
    BIDIK_RLI = 21,
    BIDIK_FSI = 22,
    BIDIK_PDI = 23,
};

// A class set has bit c set for every class c present.
constexpr uint32_t GrfBidik(int bidik)
{
    return 1u << bidik;
}

constexpr int kBidiDirRtl = 1; // the paragraph direction the layout passes

// The class of a code point as of Unicode 6.2, unassigned ones L, U+F000 to
// U+F8FF ON (the UI font's icons), U+FFFE and U+FFFF BIDIK_None.
int BidiClassOf(char16_t wch);
// R, AL, RLE or RLO.
bool FIsStrongRtlChar(char16_t wch);

// Resolves a line. The paragraph level is 1 for direction 1, else 0. The
// output gets the input in logical order, mirrored and shaped at odd levels;
// mpivisilog gets, for each visual position, the logical index shown there.
// True when the output differs from the input or the order is not the
// identity. Nothing happens for a count of 0 or less. The output must not be
// the input.
bool FBidiReorder(int dir, int c, const char16_t *pwchIn, char16_t *pwchOut, int *mpivisilog);

// The steps of FBidiReorder, for its tests.

// Explicit levels (embeddings and overrides, at most 61 deep); the formatting
// characters become BN. Returns the set of the table classes of the text.
uint32_t BidiResolveExplicit(int dir, int c, const char16_t *pwch, int *abidik, int *alevel);
// The weak and neutral rules over every level run.
void BidiResolveRuns(int dir, int c, const int *alevel, int *abidik);
// Segment and paragraph separators, white space before them and at the end
// of the line go back to the paragraph level.
void BidiResetWhitespaceLevels(int dir, int c, const char16_t *pwch, const int *abidik, int *alevel);
// The visual order from the final levels.
void BidiReorderLevels(int c, const int *abidik, const int *alevel, int *mpivisilog);

// One level run: a maximal stretch of equal level, BN characters never ending
// it. BN characters at the start of the text belong to no run.
struct SBidiLevelRun
{
    int m_iFirst = 0;
    int m_iLast = -1;
    int m_level = 0;
    int m_sor = BIDIK_L; // BIDIK_L or BIDIK_R
    int m_eor = BIDIK_L;
    uint32_t m_grfbidik = 0; // classes of the run's characters

    int *m_abidik = nullptr;
    const int *m_alevel = nullptr;
    int m_c = 0;
    int m_levelPara = 0;

    // Positions on the first run; false when the text has none.
    bool First(int dir, int c, const int *alevel, int *abidik);
    // Moves to the following run; false after the last.
    bool Next();
    uint32_t ResolveWeak(uint32_t grfbidik);
    uint32_t ResolveNeutral(uint32_t grfbidik);

private:
    bool Settle(int iFirst, int levelBefore);
};
