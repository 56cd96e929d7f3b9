#include "ne/anim/animset.h"

#include "ne/core/hashname.h"

#include <iterator>

namespace {

constexpr int32_t kvarkTransition = 16;

// Action names of transition requests read as class 2 or class 0.
constexpr const char *kapszClass2[] = {"AnyWalk", "AnyJump", "AnyRun", "AnyJog", "AnyMove", "AnyCrouch"};
constexpr const char *kapszClass0[] = {"AnyDash",   "AnyDfa",    "AnySlide",      "AnyBlock",
                                       "AnyAttack", "AnyCancel", "AnyJumpAttack", "AnyMountedAttack"};
constexpr uint64_t kahashClass0[] = {0x5EB61DD61E0A,     0x255DD96EA24C98,   0x721D7519D66D81CA,
                                     0x7222054AC80B3E2D, 0xD0F8AA4479DD32C8, 0xF00F7E0D0C};

int32_t s_idRequestLast = 0; // main thread

bool FHashOfAny(uint64_t value, const char *const *apsz, int cpsz)
{
    for (int i = 0; i < cpsz; ++i) {
        if (uint64_t(HashName(apsz[i])) == value)
            return true;
    }
    return false;
}

} // namespace

int32_t CAnimSet::AddRequestWithArg(int32_t kind, uint64_t value, int32_t tickStart, int32_t tickEnd)
{
    const int32_t id = ++s_idRequestLast;
    m_arequest.Append({id, kind, value, tickStart, tickEnd});
    m_grfActivity |= kfAnimSetRequests;
    return id;
}

void CAnimSet::PredictLayerWindows(const SAnimLayer &layer, int32_t wink, uint64_t id,
                                   std::vector<SAnimLayerWindow> *pawindow)
{
    for (const SAnimLayerWindow &window : layer.awindow) {
        if (window.wink == wink && (id == ~0ull || window.id == id))
            pawindow->push_back(window);
    }
}

int ClassifyVarkByName(int32_t kind, uint64_t value)
{
    switch (kind) {
    case 4:
    case 5:
    case 25:
    case 28:
        return 1;
    case kvarkTransition:
        if (FHashOfAny(value, kapszClass2, int(std::size(kapszClass2))))
            return 2;
        if (FHashOfAny(value, kapszClass0, int(std::size(kapszClass0))))
            return 0;
        for (uint64_t hash : kahashClass0) {
            if (hash == value)
                return 0;
        }
        return 3;
    default:
        return 3;
    }
}
