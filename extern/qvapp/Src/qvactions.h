#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The named input actions (service slot 24): each action has a name, two bindings in the input
// service's button numbering and the Steam Input action names that drive it. Once per frame,
// from the input service's update, every action derives six event flags and six analog values
// from its bound buttons. Bindings of saved actions live in the settings store's "Input"
// section. Game thread only.
namespace qv {

class IQvInput;

// Actions are looked up by this hash of their name; equal hashes of different names are told
// apart by the name itself.
uint64_t ActionNameHash(const char *pszName);

// Indices of an action's flags and values.
enum QvActionEvent : int32_t
{
    kActionPressed = 0,
    kActionFirstPress = 1,
    kActionHeld = 2,
    kActionLongHold = 3,
    kActionReleased = 4,
    kActionToggle = 5,
};
constexpr int32_t kcActionEvent = 6;
// The layout version the engine stores its bindings with.
constexpr int32_t kActionLayoutVersion = 24;

class QvAction
{
public:
    QvAction(const char *pszName, int32_t steamRegValue, uint64_t saveIndex, int32_t playerSlot);

    // Sets one binding (index 0 or 1), then calls every listener in ascending id order.
    void SetBinding(int32_t index, int32_t button);
    int32_t KeyOfBinding(int32_t index) const;
    uint8_t BindingFlag(int32_t index) const;
    const char *PszName() const { return name.c_str(); }
    uint64_t NameHash() const { return nameHash; }
    void AddListener(int32_t id, std::function<void()> pfn) { listeners[id] = std::move(pfn); }

    std::vector<std::string> steamNames; // starts with the action's own name
    uint32_t steamState = 0;             // button state of the Steam Input source
    uint8_t steamLatch = 0;
    float steamTimer = 0.0f; // milliseconds
    // The whole name: a long name is kept whole so that it never collides with another.
    std::string name;
    uint64_t nameHash;
    int32_t playerSlot;
    int32_t bindings[2];     // button numbers; 1000 unbound, -1 not read
    uint8_t latches[2] = {}; // press latches
    float timers[2] = {};    // hold timers, milliseconds
    uint64_t saveIndex;      // order among saved actions; 0 = not saved
    bool userFlag = false;
    int32_t steamRegValue;
    uint8_t flags[kcActionEvent] = {};
    float values[kcActionEvent] = {};
    std::map<int32_t, std::function<void()>> listeners;
};

class IQvActions
{
public:
    using ActionMap = std::multimap<uint64_t, QvAction *>;

    virtual ~IQvActions() = default;
    virtual void RebuildSavedList() = 0;
    // Called by the input service from its own update, every frame; dt in seconds.
    virtual void Update(float dt, bool fFocused) = 0;
    // A binding of -1 is left as it is.
    virtual QvAction *RegisterAction(const char *pszName, int32_t steamRegValue, bool fSaved, bool fUserFlag,
                                     int32_t binding0, int32_t binding1, int32_t playerSlot) = 0;
    virtual QvAction *RegisterActionWithIndex(const char *pszName, int32_t steamRegValue, uint64_t saveIndex,
                                              bool fUserFlag, int32_t playerSlot) = 0;
    virtual QvAction *PActionByName(const char *pszName) = 0;
    virtual void Clear() = 0;
    virtual uint8_t ActionFlag(const char *pszName, int32_t index) = 0;
    virtual float ActionValue(const char *pszName, int32_t index) = 0;
    virtual void BindingDisplayName(std::string *pOut, const char *pszName) = 0;
    // In hash order.
    virtual const ActionMap &PActionMap() = 0;
    virtual const std::vector<QvAction *> &PSavedActions() = 0;
    virtual uint64_t HoldTimeMs() = 0;
    virtual void SetHoldTimeMs(uint64_t ms) = 0;
    virtual bool SaveBindings(int32_t version) = 0;
    virtual bool LoadBindings(int32_t version) = 0;
};

IQvActions *NewActions(IQvInput *pinput);

} // namespace qv
