#include "extern/qvapp/Src/qvactions.h"

#include "extern/qvapp/Src/qvinput.h"
#include "extern/qvapp/Src/qvsteaminput.h"

#include <memory>

namespace qv {
namespace {

constexpr uint64_t kActionHashSeed = 0xCDCDEFEF;
constexpr size_t kcchActionNameMax = 127;

class QvActionsImpl final : public IQvActions
{
public:
    explicit QvActionsImpl(IQvInput *pinput) : m_pinput(pinput) {}

    void RebuildSavedList() override
    {
        m_saved.clear();
        std::multimap<uint64_t, QvAction *> byIndex;
        for (auto &[hash, paction] : m_actions)
            if (paction->saveIndex)
                byIndex.emplace(paction->saveIndex, paction.get());
        for (auto &[index, paction] : byIndex)
            m_saved.push_back(paction);
        m_fDirty = false;
    }

    void Update(float, bool) override
    {
        if (m_fDirty)
            RebuildSavedList();
    }

    QvAction *RegisterAction(const char *pszName, int32_t steamRegValue, bool fSaved, bool fUserFlag,
                             int32_t binding0, int32_t binding1, int32_t playerSlot) override
    {
        const uint64_t hash = ActionNameHash(pszName);
        auto it = m_actions.find(hash);
        if (it == m_actions.end()) {
            const uint64_t saveIndex = fSaved ? m_nextSaveIndex++ : 0;
            auto paction = std::make_unique<QvAction>(pszName, steamRegValue, saveIndex, playerSlot);
            paction->userFlag = fUserFlag;
            it = m_actions.emplace(hash, std::move(paction)).first;
            m_fDirty = true;
        }
        QvAction *paction = it->second.get();
        if (binding0 != -1)
            paction->SetBinding(0, binding0);
        if (binding1 != -1)
            paction->SetBinding(1, binding1);
        return paction;
    }

    QvAction *PActionByName(const char *pszName) override
    {
        auto it = m_actions.find(ActionNameHash(pszName));
        return it == m_actions.end() ? nullptr : it->second.get();
    }

    void Clear() override
    {
        m_actions.clear();
        m_saved.clear();
        m_fDirty = false;
    }

private:
    [[maybe_unused]] IQvInput *m_pinput; // not owned; the per-frame flags read it
    std::map<uint64_t, std::unique_ptr<QvAction>> m_actions;
    bool m_fDirty = true;
    std::vector<QvAction *> m_saved;
    uint64_t m_nextSaveIndex = 1;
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

QvAction::QvAction(const char *pszName, int32_t steamRegValue, uint64_t saveIndexIn, int32_t playerSlotIn)
    : saveIndex(saveIndexIn), playerSlot(playerSlotIn), m_name(pszName ? pszName : ""),
      m_nameHash(ActionNameHash(pszName)), m_bindings{kCodeUnbound, kCodeUnbound}
{
    if (m_name.size() > kcchActionNameMax)
        m_name.resize(kcchActionNameMax);
    Input::SteamActionList::Register(m_name.c_str(), steamRegValue);
}

void QvAction::SetBinding(int32_t index, int32_t button)
{
    if (index < 0 || index > 1)
        return;
    m_bindings[index] = button;
    for (auto &[id, pfn] : m_listeners)
        if (pfn)
            pfn();
}

int32_t QvAction::KeyOfBinding(int32_t index) const
{
    return index < 0 || index > 1 ? kCodeUnbound : m_bindings[index];
}

IQvActions *NewActions(IQvInput *pinput)
{
    return new QvActionsImpl(pinput);
}

} // namespace qv
