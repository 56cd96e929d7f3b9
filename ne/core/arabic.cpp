#include "ne/core/arabic.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

enum joink : uint8_t
{
    JOINK_Right, // joins the letter before it only
    JOINK_Dual,  // joins on both sides
    JOINK_None,  // joins neither side
};

// Presentation forms follow the isolated one: final +1, initial +2, medial +3,
// which is also the joining state a shaped letter leaves behind.
constexpr int kFormIsolated = 0;
constexpr int kFormFinal = 1;
constexpr int kFormInitial = 2;
constexpr int kFormMedial = 3;

struct SArabicLetter
{
    char16_t wch;
    char16_t wchIsolated;
    joink joinkLetter;
};

// Sorted by letter.
constexpr SArabicLetter kaletter[] = {
    {0x0621, 0xFE80, JOINK_None},  {0x0622, 0xFE81, JOINK_Right}, {0x0623, 0xFE83, JOINK_Right},
    {0x0624, 0xFE85, JOINK_Right}, {0x0625, 0xFE87, JOINK_Right}, {0x0626, 0xFE89, JOINK_Dual},
    {0x0627, 0xFE8D, JOINK_Right}, {0x0628, 0xFE8F, JOINK_Dual},  {0x0629, 0xFE93, JOINK_Right},
    {0x062A, 0xFE95, JOINK_Dual},  {0x062B, 0xFE99, JOINK_Dual},  {0x062C, 0xFE9D, JOINK_Dual},
    {0x062D, 0xFEA1, JOINK_Dual},  {0x062E, 0xFEA5, JOINK_Dual},  {0x062F, 0xFEA9, JOINK_Right},
    {0x0630, 0xFEAB, JOINK_Right}, {0x0631, 0xFEAD, JOINK_Right}, {0x0632, 0xFEAF, JOINK_Right},
    {0x0633, 0xFEB1, JOINK_Dual},  {0x0634, 0xFEB5, JOINK_Dual},  {0x0635, 0xFEB9, JOINK_Dual},
    {0x0636, 0xFEBD, JOINK_Dual},  {0x0637, 0xFEC1, JOINK_Dual},  {0x0638, 0xFEC5, JOINK_Dual},
    {0x0639, 0xFEC9, JOINK_Dual},  {0x063A, 0xFECD, JOINK_Dual},  {0x0641, 0xFED1, JOINK_Dual},
    {0x0642, 0xFED5, JOINK_Dual},  {0x0643, 0xFED9, JOINK_Dual},  {0x0644, 0xFEDD, JOINK_Dual},
    {0x0645, 0xFEE1, JOINK_Dual},  {0x0646, 0xFEE5, JOINK_Dual},  {0x0647, 0xFEE9, JOINK_Dual},
    {0x0648, 0xFEED, JOINK_Right}, {0x0649, 0xFEEF, JOINK_Right}, {0x064A, 0xFEF1, JOINK_Dual},
    {0x0671, 0xFB50, JOINK_Right}, {0x0677, 0xFBDD, JOINK_None},  {0x0679, 0xFB66, JOINK_Dual},
    {0x067A, 0xFB5E, JOINK_Dual},  {0x067B, 0xFB52, JOINK_Dual},  {0x067E, 0xFB56, JOINK_Dual},
    {0x067F, 0xFB62, JOINK_Dual},  {0x0680, 0xFB5A, JOINK_Dual},  {0x0683, 0xFB76, JOINK_Dual},
    {0x0684, 0xFB72, JOINK_Dual},  {0x0686, 0xFB7A, JOINK_Dual},  {0x0687, 0xFB7E, JOINK_Dual},
    {0x0688, 0xFB88, JOINK_Right}, {0x068C, 0xFB84, JOINK_Right}, {0x068D, 0xFB82, JOINK_Right},
    {0x068E, 0xFB86, JOINK_Right}, {0x0691, 0xFB8C, JOINK_Right}, {0x0698, 0xFB8A, JOINK_Right},
    {0x06A4, 0xFB6A, JOINK_Dual},  {0x06A6, 0xFB6E, JOINK_Dual},  {0x06A9, 0xFB8E, JOINK_Dual},
    {0x06AD, 0xFBD3, JOINK_Dual},  {0x06AF, 0xFB92, JOINK_Dual},  {0x06B1, 0xFB9A, JOINK_Dual},
    {0x06B3, 0xFB96, JOINK_Dual},  {0x06BA, 0xFB9E, JOINK_Right}, {0x06BB, 0xFBA0, JOINK_Dual},
    {0x06BE, 0xFBAA, JOINK_Dual},  {0x06C0, 0xFBA4, JOINK_Right}, {0x06C1, 0xFBA6, JOINK_Dual},
    {0x06C5, 0xFBE0, JOINK_Right}, {0x06C6, 0xFBD9, JOINK_Right}, {0x06C7, 0xFBD7, JOINK_Right},
    {0x06C8, 0xFBDB, JOINK_Right}, {0x06C9, 0xFBE2, JOINK_Right}, {0x06CB, 0xFBDE, JOINK_Right},
    {0x06CC, 0xFBFC, JOINK_Dual},  {0x06D0, 0xFBE4, JOINK_Dual},  {0x06D2, 0xFBAE, JOINK_Right},
    {0x06D3, 0xFBB0, JOINK_Right},
};

struct SCharRange
{
    char16_t wchFirst;
    char16_t wchLast;
};

// Marks that neither join nor break a join.
constexpr SCharRange karangeTransparent[] = {
    {0x0610, 0x061C}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC},
    {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
};

constexpr char16_t kwchTatweel = 0x0640;
constexpr char16_t kwchZwj = 0x200D;
constexpr char16_t kwchLamInitial = 0xFEDF;
constexpr char16_t kwchLamMedial = 0xFEE0;
constexpr char16_t kwchLigaturePlaceholder = 0xFEFF;

// The isolated lam-alef ligature of each alef; its final form is one higher.
struct SLamAlef
{
    char16_t wchAlef;
    char16_t wchLigature;
};
constexpr SLamAlef kalamalef[] = {{0x0622, 0xFEF5}, {0x0623, 0xFEF7}, {0x0625, 0xFEF9}, {0x0627, 0xFEFB}};

const SArabicLetter *PLetter(char16_t wch)
{
    const SArabicLetter *pletter =
        std::lower_bound(std::begin(kaletter), std::end(kaletter), wch,
                         [](const SArabicLetter &letter, char16_t wchKey) { return letter.wch < wchKey; });
    return (pletter != std::end(kaletter) && pletter->wch == wch) ? pletter : nullptr;
}

bool FTransparent(char16_t wch)
{
    for (const SCharRange &range : karangeTransparent) {
        if (wch >= range.wchFirst && wch <= range.wchLast)
            return true;
    }
    return false;
}

bool FJoinCausing(char16_t wch)
{
    return wch == kwchTatweel || wch == kwchZwj;
}

// Whether the first character after pwch that is not transparent, within the
// run, joins toward the letter before it.
bool FNextJoins(const char16_t *pwch, const char16_t *pwchLast)
{
    for (const char16_t *pwchNext = pwch + 1; pwchNext <= pwchLast; ++pwchNext) {
        if (FTransparent(*pwchNext))
            continue;
        const SArabicLetter *pletter = PLetter(*pwchNext);
        return FJoinCausing(*pwchNext) || (pletter && pletter->joinkLetter != JOINK_None);
    }
    return false;
}

int FormOf(joink joinkLetter, bool fPrev, bool fNext)
{
    switch (joinkLetter) {
    case JOINK_Dual:
        if (fPrev && fNext)
            return kFormMedial;
        if (fNext)
            return kFormInitial;
        return fPrev ? kFormFinal : kFormIsolated;
    case JOINK_Right:
        return fPrev ? kFormFinal : kFormIsolated;
    case JOINK_None:
        break;
    }
    return kFormIsolated;
}

char16_t WchLamAlef(char16_t wchAlef)
{
    for (const SLamAlef &lamalef : kalamalef) {
        if (lamalef.wchAlef == wchAlef)
            return lamalef.wchLigature;
    }
    return 0;
}

} // namespace

void ShapeArabicRun(char16_t *pwchFirst, char16_t *pwchLast)
{
    int state = kFormIsolated;   // the joining state of the previous character
    char16_t *pwchLam = nullptr; // a lam in initial or medial form waiting for an alef
    for (char16_t *pwch = pwchFirst; pwch <= pwchLast; ++pwch) {
        const SArabicLetter *pletter = PLetter(*pwch);
        if (!pletter) {
            if (FJoinCausing(*pwch)) {
                state = kFormMedial;
            } else if (!FTransparent(*pwch)) {
                state = kFormIsolated;
                pwchLam = nullptr;
            }
            continue;
        }

        const bool fPrev = state == kFormInitial || state == kFormMedial;
        const int form = FormOf(pletter->joinkLetter, fPrev, FNextJoins(pwch, pwchLast));
        const char16_t wchLigature = form == kFormFinal && pwchLam ? WchLamAlef(*pwch) : 0;
        if (wchLigature) {
            const bool fLamMedial = *pwchLam == kwchLamMedial;
            *pwch = char16_t(wchLigature + (fLamMedial ? 1 : 0));
            *pwchLam = kwchLigaturePlaceholder;
            state = fLamMedial ? kFormFinal : kFormIsolated;
            pwchLam = nullptr;
            continue;
        }
        *pwch = char16_t(pletter->wchIsolated + form);
        state = form;
        pwchLam = (*pwch == kwchLamInitial || *pwch == kwchLamMedial) ? pwch : nullptr;
    }
}
