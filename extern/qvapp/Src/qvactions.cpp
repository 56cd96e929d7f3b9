#include "extern/qvapp/Src/qvactions.h"

#include "extern/qvapp/Src/qvgamepad.h"
#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvservices.h"
#include "extern/qvapp/Src/qvsettings.h"
#include "extern/qvapp/Src/qvsteaminput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qv {
namespace {

constexpr uint64_t kActionHashSeed = 0xCDCDEFEF;
constexpr int32_t kBindingNotRead = -1;
constexpr float kDefaultHoldTimeMs = 1000.0f;
constexpr size_t kcchValueName = 255;
constexpr char kszVersionValue[] = "version";
constexpr char kszUnknownName[] = "?";

// Button states: bit 0 up, bit 1 pressed in this update, bit 2 down, bit 3 released in this update.
constexpr uint32_t kBitPressed = 0x2;
constexpr uint32_t kBitDown = 0x4;
constexpr uint32_t kBitReleased = 0x8;
constexpr uint32_t kgrfEdges = 0xA;
constexpr uint32_t kStatePressed = 6;
constexpr uint32_t kStateHeld = 4;
constexpr uint32_t kStateReleased = 9;

// One source's contribution to an action's events in this update.
void EventStep(QvAction *paction, uint32_t state, float analog, uint8_t *platch, float *ptimer, float dtMs,
               float holdTime, float *pA, bool *pfSourceDown)
{
    const bool fDown = (state & kBitDown) != 0;
    const bool fPressed = (state & kBitPressed) != 0;
    if (fDown) {
        *pA = analog;
        *pfSourceDown = true;
    }
    uint8_t *flags = paction->flags;
    flags[kActionPressed] |= uint8_t(state & kBitPressed);
    if (fPressed && !*platch) {
        flags[kActionFirstPress] = 1;
        flags[kActionHeld] |= uint8_t(state & kBitDown);
        *ptimer = holdTime;
    } else {
        flags[kActionHeld] |= uint8_t(state & kBitDown);
        *ptimer = fDown && !fPressed ? *ptimer - dtMs : holdTime;
    }
    if (*ptimer <= 0.0f) {
        flags[kActionLongHold] = 1;
        *ptimer = 0.0f;
    }
    flags[kActionReleased] |= uint8_t(state & kBitReleased);
    if (fPressed) {
        if (!*platch)
            flags[kActionToggle] = !flags[kActionToggle];
        *platch = 1;
    } else if ((state & kBitReleased) && *platch) {
        *platch = 0;
    }
}

class QvActionsImpl final : public IQvActions
{
public:
    explicit QvActionsImpl(IQvInput *pinput) : m_pinput(pinput) {}
    ~QvActionsImpl() override { Clear(); }

    void RebuildSavedList() override
    {
        m_saved.clear();
        for (auto &[hash, paction] : m_actions)
            if (paction->saveIndex)
                m_saved.push_back(paction);
        std::stable_sort(m_saved.begin(), m_saved.end(),
                         [](const QvAction *a, const QvAction *b) { return a->saveIndex < b->saveIndex; });
        m_fDirty = false;
    }

    void Update(float dt, bool fFocused) override
    {
        if (m_fDirty)
            RebuildSavedList();
        const float dtMs = dt * 1000.0f;
        for (auto &[hash, paction] : m_actions)
            UpdateAction(paction, dtMs, fFocused);
    }

    QvAction *RegisterAction(const char *pszName, int32_t steamRegValue, bool fSaved, bool fUserFlag,
                             int32_t binding0, int32_t binding1, int32_t playerSlot) override
    {
        QvAction *paction = PActionByName(pszName);
        if (!paction) {
            const uint64_t saveIndex = fSaved ? m_nextSaveIndex++ : 0;
            paction = Insert(pszName, steamRegValue, saveIndex, fUserFlag, playerSlot);
        }
        if (binding0 != kBindingNotRead)
            paction->SetBinding(0, binding0);
        if (binding1 != kBindingNotRead)
            paction->SetBinding(1, binding1);
        return paction;
    }

    QvAction *RegisterActionWithIndex(const char *pszName, int32_t steamRegValue, uint64_t saveIndex,
                                      bool fUserFlag, int32_t playerSlot) override
    {
        if (QvAction *paction = PActionByName(pszName))
            return paction;
        return Insert(pszName, steamRegValue, saveIndex, fUserFlag, playerSlot);
    }

    QvAction *PActionByName(const char *pszName) override
    {
        const std::string name = pszName ? pszName : "";
        auto [first, last] = m_actions.equal_range(ActionNameHash(pszName));
        for (auto it = first; it != last; ++it)
            if (it->second->name == name)
                return it->second;
        return nullptr;
    }

    void Clear() override
    {
        for (auto &[hash, paction] : m_actions)
            delete paction;
        m_actions.clear();
        m_saved.clear();
        m_fDirty = false;
    }

    uint8_t ActionFlag(const char *pszName, int32_t index) override
    {
        const QvAction *paction = PActionByName(pszName);
        return paction && index >= 0 && index < kcActionEvent ? paction->flags[index] : 0;
    }

    float ActionValue(const char *pszName, int32_t index) override
    {
        const QvAction *paction = PActionByName(pszName);
        return paction && index >= 0 && index < kcActionEvent ? paction->values[index] : 0.0f;
    }

    void BindingDisplayName(std::string *pOut, const char *pszName) override
    {
        if (!pOut)
            return;
        const QvAction *paction = PActionByName(pszName);
        if (!paction) {
            pOut->assign(kszUnknownName);
            pOut->append(pszName ? pszName : "");
            return;
        }
        for (int32_t binding : paction->bindings) {
            if (binding != kCodeUnbound) {
                *pOut = m_pinput ? m_pinput->ButtonName(binding) : std::string(kszUnknownName);
                return;
            }
        }
        IQvInputCallbacks *pprovider = m_pinput ? m_pinput->PGameInterface() : nullptr;
        pOut->clear();
        if (!pprovider || !pprovider->DecorateButtonName(pOut, kCodeUnbound, kszUnknownName))
            *pOut = kszUnknownName;
    }

    const ActionMap &PActionMap() override { return m_actions; }
    const std::vector<QvAction *> &PSavedActions() override { return m_saved; }
    uint64_t HoldTimeMs() override { return uint64_t(m_holdTime); }
    void SetHoldTimeMs(uint64_t ms) override { m_holdTime = float(ms); }

    bool SaveBindings(int32_t version) override
    {
        if (m_fDirty)
            RebuildSavedList();
        IQvSettings *psettings = GetSettings();
        if (!psettings)
            return true;
        psettings->SetInt(kszVersionValue, kSectionInput, version);
        for (QvAction *paction : m_saved)
            for (int32_t i = 0; i < 2; ++i)
                psettings->SetInt(ValueName(paction, i).c_str(), kSectionInput, paction->bindings[i]);
        return true;
    }

    // The version is not checked and listeners are not called.
    bool LoadBindings(int32_t) override
    {
        if (m_fDirty)
            RebuildSavedList();
        IQvSettings *psettings = GetSettings();
        if (!psettings)
            return true;
        for (QvAction *paction : m_saved) {
            for (int32_t i = 0; i < 2; ++i) {
                int32_t value = paction->bindings[i];
                const int32_t current = value;
                if (psettings->GetIntOrDefault(ValueName(paction, i).c_str(), kSectionInput, &value,
                                               &current))
                    paction->bindings[i] = value;
            }
            paction->latches[0] = 0;
        }
        return true;
    }

private:
    static std::string ValueName(const QvAction *paction, int32_t index)
    {
        char sz[kcchValueName + 1];
        std::snprintf(sz, sizeof(sz), index == 0 ? "%s_1" : "%s_2", paction->name.c_str());
        return sz;
    }

    QvAction *Insert(const char *pszName, int32_t steamRegValue, uint64_t saveIndex, bool fUserFlag,
                     int32_t playerSlot)
    {
        auto *paction = new QvAction(pszName, steamRegValue, saveIndex, playerSlot);
        paction->userFlag = fUserFlag;
        m_actions.emplace(paction->nameHash, paction);
        m_fDirty = true;
        return paction;
    }

    void UpdateAction(QvAction *paction, float dtMs, bool fFocused)
    {
        std::fill(std::begin(paction->flags), std::end(paction->flags), uint8_t(0));
        if (!fFocused) {
            std::fill(std::begin(paction->values), std::end(paction->values), 0.0f);
            std::fill(std::begin(paction->latches), std::end(paction->latches), uint8_t(0));
            std::fill(std::begin(paction->timers), std::end(paction->timers), 0.0f);
            paction->steamState = 0;
            paction->steamLatch = 0;
            paction->steamTimer = 0.0f;
            return;
        }
        float a = paction->values[kActionHeld];
        bool fSourceDown = false;
        Input::QvGamepad *pdevice = m_pinput ? m_pinput->PDeviceOfPlayer(paction->playerSlot) : nullptr;
        if (pdevice && pdevice->kind == Input::kPadSteamInput) {
            // A Steam Input pad's identity starts with its controller handle.
            uint8_t abIdentity[16] = {};
            pdevice->GetIdentity(abIdentity);
            uint64_t controller = 0;
            std::memcpy(&controller, abIdentity, sizeof(controller));
            bool fDown = false;
            for (const std::string &steamName : paction->steamNames)
                fDown = fDown || Input::SteamActionList::FDigitalActionDown(controller, steamName.c_str());
            const bool fWasDown = (paction->steamState & kBitDown) != 0;
            if (fDown)
                paction->steamState = fWasDown ? kStateHeld : kStatePressed;
            else
                paction->steamState = fWasDown ? kStateReleased : paction->steamState & ~kgrfEdges;
            EventStep(paction, paction->steamState, fDown ? 1.0f : 0.0f, &paction->steamLatch,
                      &paction->steamTimer, dtMs, m_holdTime, &a, &fSourceDown);
        }
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t binding = paction->bindings[i];
            if (binding == kBindingNotRead || !m_pinput)
                continue;
            const uint32_t state = uint32_t(m_pinput->ButtonState(binding, paction->playerSlot));
            const float analog =
                (state & kBitDown) ? m_pinput->AxisValue(binding, paction->playerSlot) : 0.0f;
            EventStep(paction, state, analog, &paction->latches[i], &paction->timers[i], dtMs, m_holdTime, &a,
                      &fSourceDown);
        }
        for (int32_t i = 0; i < kcActionEvent; ++i)
            paction->values[i] = float(paction->flags[i]) * a;
    }

    IQvInput *m_pinput;  // not owned
    ActionMap m_actions; // owns the actions
    bool m_fDirty = true;
    std::vector<QvAction *> m_saved;
    uint64_t m_nextSaveIndex = 1;
    float m_holdTime = kDefaultHoldTimeMs; // milliseconds
};

} // namespace

uint64_t ActionNameHash(const char *pszName)
{
    uint64_t h = kActionHashSeed;
    for (const char *pch = pszName; pch && *pch; ++pch) {
        const uint64_t c = uint64_t(int64_t(static_cast<signed char>(*pch)));
        h ^= (h << 5) + (h >> 2) + c;
    }
    return h;
}

QvAction::QvAction(const char *pszName, int32_t steamRegValueIn, uint64_t saveIndexIn, int32_t playerSlotIn)
    : name(pszName ? pszName : ""), nameHash(ActionNameHash(pszName)),
      playerSlot(playerSlotIn), bindings{kCodeUnbound, kCodeUnbound}, saveIndex(saveIndexIn),
      steamRegValue(steamRegValueIn)
{
    steamNames.push_back(name);
    Input::SteamActionList::Register(name.c_str(), steamRegValue);
}

void QvAction::SetBinding(int32_t index, int32_t button)
{
    if (index < 0 || index > 1)
        return;
    bindings[index] = button;
    for (auto &[id, pfn] : listeners)
        if (pfn)
            pfn();
}

int32_t QvAction::KeyOfBinding(int32_t index) const
{
    return index < 0 || index > 1 ? kCodeUnbound : bindings[index];
}

uint8_t QvAction::BindingFlag(int32_t index) const
{
    return index < 0 || index >= kcActionEvent ? 0 : flags[index];
}

IQvActions *NewActions(IQvInput *pinput)
{
    return new QvActionsImpl(pinput);
}

} // namespace qv
