#pragma once

#include "ne/script/basic.h"

#include <cstdint>

class CStateListener;

class COft;

// A character's skill stack. So far what the script runtime's collector reads: the
// options-for-traits records it holds and the global list of managers. Main thread.
class CSkillManager : public CBasic
{
public:
    static constexpr int s_cOptionsMax = 4;

    // Appended to the global list.
    CSkillManager();
    // Leaves the global list and releases its options records.
    ~CSkillManager() override;

    const SClassRecord *PDescriptor() const override;
    int32_t ClassId() const override;

    // The record goes on top with a reference of its own, unless it is held already or
    // s_cOptionsMax are.
    void OptionsPush(COft *poft);
    // A held record leaves the stack (those above it move down) and is released.
    void OptionsPop(COft *poft);

    COft *m_apoftOptions[s_cOptionsMax] = {}; // counted; bottom first
    int32_t m_cOptions = 0;
    CSkillManager *m_pNext = nullptr; // the global list
    CSkillManager *m_pPrev = nullptr;
};

// Walks the global manager list from its head. A manager that leaves the list during the
// walk moves the walk on, so the walk never reads a manager that is gone. Walks nest.
class CSkillManagerWalk
{
public:
    CSkillManagerWalk();
    ~CSkillManagerWalk();
    CSkillManagerWalk(const CSkillManagerWalk &) = delete;
    CSkillManagerWalk &operator=(const CSkillManagerWalk &) = delete;

    // The next manager, or null at the end.
    CSkillManager *PNext();

    CSkillManager **m_ppNext;       // the link the next manager is read from
    CSkillManagerWalk *m_pwalkNext; // the chain of live walks
};

// The global signal listener of the hero's skills; built before main, reacting to no signal yet.
extern CStateListener g_listenerHeroSkills;
