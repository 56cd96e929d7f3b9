#include "ne/core/bidi.h"

#include "ne/core/allocstack.h"
#include "ne/core/arabic.h"
#include "ne/core/bidi_table.h"
#include "ne/core/scratchary.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLevelEmbedMax = 61; // no embedding opens at this level or above
constexpr int kcEmbedMax = 61;     // so the stack never holds more entries
constexpr char16_t kwchIconFirst = 0xF000;
constexpr char16_t kwchIconLast = 0xF8FF;

constexpr uint32_t kgrfNeutral =
    GrfBidik(BIDIK_B) | GrfBidik(BIDIK_S) | GrfBidik(BIDIK_WS) | GrfBidik(BIDIK_ON);
constexpr uint32_t kgrfSeparator = GrfBidik(BIDIK_ES) | GrfBidik(BIDIK_CS);
constexpr uint32_t kgrfWeakToOn = GrfBidik(BIDIK_ES) | GrfBidik(BIDIK_ET) | GrfBidik(BIDIK_CS);
constexpr uint32_t kgrfLineEnd = GrfBidik(BIDIK_B) | GrfBidik(BIDIK_S) | GrfBidik(BIDIK_WS);

// Mirrors the table does not hold: the UI font's paired icons.
struct SIconPair
{
    char16_t wchA;
    char16_t wchB;
};
constexpr SIconPair kaiconpair[] = {{0xF001, 0xF002}, {0xF004, 0xF005}, {0xF25B, 0xF25C}};

int ParaLevel(int dir)
{
    return dir == kBidiDirRtl ? 1 : 0;
}

int DirOfLevel(int level)
{
    return (level & 1) ? BIDIK_R : BIDIK_L;
}

bool FIn(int bidik, uint32_t grf)
{
    return (GrfBidik(bidik) & grf) != 0;
}

char16_t WchMirror(char16_t wch)
{
    switch (wch) {
    case u'(':
        return u')';
    case u')':
        return u'(';
    case u'[':
        return u']';
    case u']':
        return u'[';
    case u'{':
        return u'}';
    case u'}':
        return u'{';
    default:
        break;
    }
    for (const SIconPair &pair : kaiconpair) {
        if (wch == pair.wchA)
            return pair.wchB;
        if (wch == pair.wchB)
            return pair.wchA;
    }
    const SBidiMirrorPair *pEnd = g_abidimirror + g_cBidiMirror;
    const SBidiMirrorPair *ppair =
        std::lower_bound(g_abidimirror, pEnd, wch,
                         [](const SBidiMirrorPair &pair, char16_t wchKey) { return pair.wch < wchKey; });
    return (ppair != pEnd && ppair->wch == wch) ? ppair->wchMirror : wch;
}

// The direction a resolved class counts as for the neutral rules; BIDIK_None
// for a class that is neither strong nor a number.
int StrongDirForNeutrals(int bidik)
{
    switch (bidik) {
    case BIDIK_L:
        return BIDIK_L;
    case BIDIK_R:
    case BIDIK_EN:
    case BIDIK_AN:
        return BIDIK_R;
    default:
        return BIDIK_None;
    }
}

} // namespace

bool FIsStrongRtlChar(char16_t wch)
{
    const int bidik = BidiClassOf(wch);
    return bidik == BIDIK_R || bidik == BIDIK_AL || bidik == BIDIK_RLE || bidik == BIDIK_RLO;
}

uint32_t BidiResolveExplicit(int dir, int c, const char16_t *pwch, int *abidik, int *alevel)
{
    struct SEmbed
    {
        int level;
        bool fOverride;
    };
    SEmbed aembed[kcEmbedMax];
    int cembed = 0;
    const int levelPara = ParaLevel(dir);
    uint32_t grfbidik = 0;

    for (int i = 0; i < c; ++i) {
        int bidik = (pwch[i] >= kwchIconFirst && pwch[i] <= kwchIconLast) ? BIDIK_ON : BidiClassOf(pwch[i]);
        grfbidik |= GrfBidik(bidik);
        const int levelCur = cembed ? aembed[cembed - 1].level : levelPara;
        switch (bidik) {
        case BIDIK_B:
            cembed = 0;
            break;
        case BIDIK_LRE:
        case BIDIK_LRO:
        case BIDIK_RLE:
        case BIDIK_RLO:
            if (levelCur < kLevelEmbedMax && cembed < kcEmbedMax) {
                const bool fRtl = bidik == BIDIK_RLE || bidik == BIDIK_RLO;
                aembed[cembed].level = fRtl ? (levelCur + 1) | 1 : (levelCur + 2) & ~1;
                aembed[cembed].fOverride = bidik == BIDIK_LRO || bidik == BIDIK_RLO;
                ++cembed;
            }
            bidik = BIDIK_BN;
            break;
        case BIDIK_PDF:
            if (cembed)
                --cembed;
            bidik = BIDIK_BN;
            break;
        case BIDIK_LRI:
        case BIDIK_RLI:
        case BIDIK_FSI:
        case BIDIK_PDI:
        case BIDIK_BN:
            bidik = BIDIK_BN;
            break;
        default:
            if (cembed && aembed[cembed - 1].fOverride)
                bidik = DirOfLevel(aembed[cembed - 1].level);
            break;
        }
        abidik[i] = bidik;
        alevel[i] = cembed ? aembed[cembed - 1].level : levelPara;
    }
    return grfbidik;
}

bool SBidiLevelRun::First(int dir, int c, const int *alevel, int *abidik)
{
    m_abidik = abidik;
    m_alevel = alevel;
    m_c = c;
    m_levelPara = ParaLevel(dir);
    int i = 0;
    while (i < c && abidik[i] == BIDIK_BN)
        ++i;
    return Settle(i, m_levelPara);
}

bool SBidiLevelRun::Next()
{
    return Settle(m_iLast + 1, m_level);
}

bool SBidiLevelRun::Settle(int iFirst, int levelBefore)
{
    if (iFirst >= m_c) {
        m_iFirst = m_c;
        m_iLast = m_c - 1;
        m_grfbidik = 0;
        return false;
    }
    m_iFirst = iFirst;
    m_level = m_alevel[iFirst];
    m_grfbidik = GrfBidik(m_abidik[iFirst]);
    int i = iFirst + 1;
    while (i < m_c && (m_abidik[i] == BIDIK_BN || m_alevel[i] == m_level)) {
        m_grfbidik |= GrfBidik(m_abidik[i]);
        ++i;
    }
    m_iLast = i - 1;
    const int levelAfter = i < m_c ? m_alevel[i] : m_levelPara;
    m_sor = DirOfLevel(std::max(m_level, levelBefore));
    m_eor = DirOfLevel(std::max(m_level, levelAfter));
    return true;
}

namespace {

// The classes of a run as they stand.
uint32_t GrfOfRun(const SBidiLevelRun &run)
{
    uint32_t grf = 0;
    for (int i = run.m_iFirst; i <= run.m_iLast; ++i)
        grf |= GrfBidik(run.m_abidik[i]);
    return grf;
}

// The first index from i on, stepping by di, whose class is not BN; -1 once
// it leaves the run.
int INonBn(const SBidiLevelRun &run, int i, int di)
{
    for (; i >= run.m_iFirst && i <= run.m_iLast; i += di) {
        if (run.m_abidik[i] != BIDIK_BN)
            return i;
    }
    return -1;
}

// W1: a mark takes the class of what it marks.
void ResolveMarks(SBidiLevelRun *prun)
{
    int bidikPrev = prun->m_sor;
    for (int i = prun->m_iFirst; i <= prun->m_iLast; ++i) {
        int &bidik = prun->m_abidik[i];
        if (bidik == BIDIK_BN)
            continue;
        if (bidik == BIDIK_NSM)
            bidik = bidikPrev;
        bidikPrev = bidik;
    }
}

// W2 and W3: numbers after Arabic letters are Arabic numbers; AL is R.
void ResolveArabicContext(SBidiLevelRun *prun)
{
    int bidikStrong = prun->m_sor;
    for (int i = prun->m_iFirst; i <= prun->m_iLast; ++i) {
        int &bidik = prun->m_abidik[i];
        if (bidik == BIDIK_L || bidik == BIDIK_R || bidik == BIDIK_AL) {
            bidikStrong = bidik;
            if (bidik == BIDIK_AL)
                bidik = BIDIK_R;
        } else if (bidik == BIDIK_EN && bidikStrong == BIDIK_AL) {
            bidik = BIDIK_AN;
        }
    }
}

// W4: one separator between two numbers of a kind joins them.
void ResolveSeparators(SBidiLevelRun *prun)
{
    int bidikPrev = BIDIK_None;
    for (int i = prun->m_iFirst; i <= prun->m_iLast; ++i) {
        int &bidik = prun->m_abidik[i];
        if (bidik == BIDIK_BN)
            continue;
        if (bidik == BIDIK_ES || bidik == BIDIK_CS) {
            const int iNext = INonBn(*prun, i + 1, 1);
            const int bidikNext = iNext >= 0 ? prun->m_abidik[iNext] : BIDIK_None;
            if (bidikPrev == BIDIK_EN && bidikNext == BIDIK_EN)
                bidik = BIDIK_EN;
            else if (bidik == BIDIK_CS && bidikPrev == BIDIK_AN && bidikNext == BIDIK_AN)
                bidik = BIDIK_AN;
        }
        bidikPrev = bidik;
    }
}

// W5: terminators next to a European number belong to it.
void ResolveTerminators(SBidiLevelRun *prun)
{
    int *abidik = prun->m_abidik;
    int i = prun->m_iFirst;
    while (i <= prun->m_iLast) {
        if (abidik[i] != BIDIK_ET) {
            ++i;
            continue;
        }
        int iLastEt = i;
        int iAfter = i + 1;
        for (; iAfter <= prun->m_iLast; ++iAfter) {
            if (abidik[iAfter] == BIDIK_ET)
                iLastEt = iAfter;
            else if (abidik[iAfter] != BIDIK_BN)
                break;
        }
        const int iBefore = INonBn(*prun, i - 1, -1);
        const bool fBefore = iBefore >= 0 && abidik[iBefore] == BIDIK_EN;
        const bool fAfter = iAfter <= prun->m_iLast && abidik[iAfter] == BIDIK_EN;
        if (fBefore || fAfter) {
            for (int j = i; j <= iLastEt; ++j) {
                if (abidik[j] == BIDIK_ET)
                    abidik[j] = BIDIK_EN;
            }
        }
        i = iAfter;
    }
}

// W6: separators and terminators left over are neutral.
void ResolveLeftoverWeak(SBidiLevelRun *prun)
{
    for (int i = prun->m_iFirst; i <= prun->m_iLast; ++i) {
        if (FIn(prun->m_abidik[i], kgrfWeakToOn))
            prun->m_abidik[i] = BIDIK_ON;
    }
}

// W7: European numbers in left-to-right context are L.
void ResolveEuropeanNumbers(SBidiLevelRun *prun)
{
    int bidikStrong = prun->m_sor;
    for (int i = prun->m_iFirst; i <= prun->m_iLast; ++i) {
        int &bidik = prun->m_abidik[i];
        if (bidik == BIDIK_L || bidik == BIDIK_R)
            bidikStrong = bidik;
        else if (bidik == BIDIK_EN && bidikStrong == BIDIK_L)
            bidik = BIDIK_L;
    }
}

// N1: neutrals between two strong characters of one direction take it.
void ResolveNeutralsBetween(SBidiLevelRun *prun)
{
    int *abidik = prun->m_abidik;
    int i = prun->m_iFirst;
    while (i <= prun->m_iLast) {
        if (!FIn(abidik[i], kgrfNeutral)) {
            ++i;
            continue;
        }
        int iAfter = i + 1;
        while (iAfter <= prun->m_iLast && (FIn(abidik[iAfter], kgrfNeutral) || abidik[iAfter] == BIDIK_BN))
            ++iAfter;
        const int iBefore = INonBn(*prun, i - 1, -1);
        const int dirBefore = StrongDirForNeutrals(iBefore >= 0 ? abidik[iBefore] : prun->m_sor);
        const int dirAfter = StrongDirForNeutrals(iAfter <= prun->m_iLast ? abidik[iAfter] : prun->m_eor);
        if (dirBefore != BIDIK_None && dirBefore == dirAfter) {
            for (int j = i; j < iAfter; ++j) {
                if (FIn(abidik[j], kgrfNeutral))
                    abidik[j] = dirBefore;
            }
        }
        i = iAfter;
    }
}

// N2: the rest take the embedding direction.
void ResolveNeutralsToEmbedding(SBidiLevelRun *prun)
{
    const int dirEmbed = DirOfLevel(prun->m_level);
    for (int i = prun->m_iFirst; i <= prun->m_iLast; ++i) {
        if (FIn(prun->m_abidik[i], kgrfNeutral))
            prun->m_abidik[i] = dirEmbed;
    }
}

} // namespace

uint32_t SBidiLevelRun::ResolveWeak(uint32_t grfbidik)
{
    // In order; a rule runs only when the run holds a class it acts on.
    struct SRule
    {
        uint32_t grfActsOn;
        void (*pfnApply)(SBidiLevelRun *prun);
    };
    static constexpr SRule s_arule[] = {
        {GrfBidik(BIDIK_NSM), ResolveMarks}, {GrfBidik(BIDIK_AL) | GrfBidik(BIDIK_EN), ResolveArabicContext},
        {kgrfSeparator, ResolveSeparators},  {GrfBidik(BIDIK_ET), ResolveTerminators},
        {kgrfWeakToOn, ResolveLeftoverWeak}, {GrfBidik(BIDIK_EN), ResolveEuropeanNumbers},
    };
    for (const SRule &rule : s_arule) {
        if (grfbidik & rule.grfActsOn) {
            rule.pfnApply(this);
            grfbidik = GrfOfRun(*this);
        }
    }
    m_grfbidik = grfbidik;
    return grfbidik;
}

uint32_t SBidiLevelRun::ResolveNeutral(uint32_t grfbidik)
{
    if (grfbidik & kgrfNeutral) {
        ResolveNeutralsBetween(this);
        ResolveNeutralsToEmbedding(this);
        grfbidik = GrfOfRun(*this);
    }
    m_grfbidik = grfbidik;
    return grfbidik;
}

void BidiResolveRuns(int dir, int c, const int *alevel, int *abidik)
{
    SBidiLevelRun run;
    for (bool fRun = run.First(dir, c, alevel, abidik); fRun; fRun = run.Next())
        run.ResolveNeutral(run.ResolveWeak(run.m_grfbidik));
}

void BidiResetWhitespaceLevels(int dir, int c, const char16_t *pwch, const int *abidik, int *alevel)
{
    const int levelPara = ParaLevel(dir);
    // The white space (and BN among it) just before index iEnd.
    auto resetWhitespaceBefore = [&](int iEnd) {
        for (int i = iEnd - 1; i >= 0; --i) {
            if (abidik[i] == BIDIK_BN)
                continue;
            if (BidiClassOf(pwch[i]) != BIDIK_WS)
                break;
            alevel[i] = levelPara;
        }
    };
    for (int i = 0; i < c; ++i) {
        const int bidik = BidiClassOf(pwch[i]);
        if (bidik == BIDIK_B || bidik == BIDIK_S) {
            alevel[i] = levelPara;
            resetWhitespaceBefore(i);
        }
    }
    resetWhitespaceBefore(c);
}

void BidiReorderLevels(int c, const int *abidik, const int *alevel, int *mpivisilog)
{
    for (int i = 0; i < c; ++i)
        mpivisilog[i] = i;
    int levelHigh = -1;
    int levelLow = 0x7fffffff;
    for (int i = 0; i < c; ++i) {
        if (abidik[i] == BIDIK_BN)
            continue;
        levelHigh = std::max(levelHigh, alevel[i]);
        levelLow = std::min(levelLow, alevel[i]);
    }
    if (levelHigh < 0)
        return;

    // A sequence starts and ends at characters that are not BN; BN inside it
    // moves with it.
    for (int level = levelHigh; level >= (levelLow | 1); --level) {
        int ivis = 0;
        while (ivis < c) {
            const int ilog = mpivisilog[ivis];
            if (abidik[ilog] == BIDIK_BN || alevel[ilog] < level) {
                ++ivis;
                continue;
            }
            int ivisLast = ivis;
            int ivisNext = ivis + 1;
            for (; ivisNext < c; ++ivisNext) {
                const int ilogNext = mpivisilog[ivisNext];
                if (abidik[ilogNext] == BIDIK_BN)
                    continue;
                if (alevel[ilogNext] < level)
                    break;
                ivisLast = ivisNext;
            }
            std::reverse(mpivisilog + ivis, mpivisilog + ivisLast + 1);
            ivis = ivisNext;
        }
    }
}

bool FBidiReorder(int dir, int c, const char16_t *pwchIn, char16_t *pwchOut, int *mpivisilog)
{
    if (c <= 0)
        return false;
    CAllocStackFrame frame;
    int *abidik = static_cast<int *>(PvScratchAlloc(uint64_t(c) * sizeof(int)));
    int *alevel = static_cast<int *>(PvScratchAlloc(uint64_t(c) * sizeof(int)));
    if (!abidik || !alevel)
        return false;
    std::memset(abidik, 0, size_t(c) * sizeof(int));
    std::memset(alevel, 0, size_t(c) * sizeof(int));

    const uint32_t grfbidik = BidiResolveExplicit(dir, c, pwchIn, abidik, alevel);
    BidiResolveRuns(dir, c, alevel, abidik);

    // Implicit levels.
    for (int i = 0; i < c; ++i) {
        const int bidik = abidik[i];
        if (bidik == BIDIK_BN)
            continue;
        if ((alevel[i] & 1) == 0) {
            if (bidik == BIDIK_R)
                alevel[i] += 1;
            else if (bidik == BIDIK_AN || bidik == BIDIK_EN)
                alevel[i] += 2;
        } else if (bidik == BIDIK_L || bidik == BIDIK_EN || bidik == BIDIK_AN) {
            alevel[i] += 1;
        }
    }
    if (grfbidik & kgrfLineEnd)
        BidiResetWhitespaceLevels(dir, c, pwchIn, abidik, alevel);
    BidiReorderLevels(c, abidik, alevel, mpivisilog);

    for (int i = 0; i < c; ++i)
        pwchOut[i] = (alevel[i] & 1) ? WchMirror(pwchIn[i]) : pwchIn[i];
    SBidiLevelRun run;
    for (bool fRun = run.First(dir, c, alevel, abidik); fRun; fRun = run.Next()) {
        if (run.m_level & 1)
            ShapeArabicRun(pwchOut + run.m_iFirst, pwchOut + run.m_iLast);
    }

    bool fChanged = std::memcmp(pwchOut, pwchIn, size_t(c) * sizeof(char16_t)) != 0;
    for (int i = 0; i < c && !fChanged; ++i)
        fChanged = mpivisilog[i] != i;
    return fChanged;
}
