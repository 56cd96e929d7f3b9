#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The named input actions (service slot 24): each action has a name and two bindings in the
// input service's code space. Built so far: registration, lookup by name and binding changes
// with their listeners; the per-frame event flags come with the menus that read them. Game
// thread only.
namespace qv {

class IQvInput;

// Actions are found by this hash of their name alone.
uint64_t ActionNameHash(const char *pszName);

class QvAction
{
public:
    QvAction(const char *pszName, int32_t steamRegValue, uint64_t saveIndex, int32_t playerSlot);

    // Sets one binding (index 0 or 1), then calls every listener in ascending id order.
    void SetBinding(int32_t index, int32_t button);
    int32_t KeyOfBinding(int32_t index) const;
    const char *PszName() const { return m_name.c_str(); }
    uint64_t NameHash() const { return m_nameHash; }
    void AddListener(int32_t id, std::function<void()> pfn) { m_listeners[id] = std::move(pfn); }

    uint64_t saveIndex; // order among saved actions; 0 = not saved
    bool userFlag = false;
    int32_t playerSlot;

private:
    std::string m_name; // at most 127 characters
    uint64_t m_nameHash;
    int32_t m_bindings[2];
    std::map<int32_t, std::function<void()>> m_listeners;
};

class IQvActions
{
public:
    virtual ~IQvActions() = default;
    virtual void RebuildSavedList() = 0;
    // Called by the input service from its own update, every frame.
    virtual void Update(float dt, bool fFocused) = 0;
    // A binding of -1 is left as it is.
    virtual QvAction *RegisterAction(const char *pszName, int32_t steamRegValue, bool fSaved, bool fUserFlag,
                                     int32_t binding0, int32_t binding1, int32_t playerSlot) = 0;
    virtual QvAction *PActionByName(const char *pszName) = 0;
    virtual void Clear() = 0;
};

IQvActions *NewActions(IQvInput *pinput);

} // namespace qv
