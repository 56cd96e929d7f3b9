#pragma once

#include "ne/core/ary.h"
#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

class CStep;

constexpr int32_t kcidStepMod = 671;
constexpr int32_t kcidTraitContext = 634;

// A modifier placed on one character: abilities it turns on and off and the training tags it
// adds. Counted (released to detach); records from the slot heap "CStepMod". So far the least
// the rosters need: the character's trait list does not read it yet. Main thread.
class CStepMod final : public CBasic
{
public:
    CStepMod(CStep *pstep, int32_t grfEnabled, int32_t grfDisabled, const SAryHeader<uint64_t> &arytag);
    ~CStepMod() override;
    QM_CLASS_IDENTITY(kcidStepMod)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    CStep *PStep() const { return m_pstep; }
    void SetAbilities(int32_t grfEnabled, int32_t grfDisabled);
    void SetTrainingTags(const SAryHeader<uint64_t> &arytag);
    int CTrainingTag() const { return m_ctag; }
    // Times the character's trait entries were rewritten from it.
    int32_t m_cEntryUpdate = 0;

    int32_t m_grfEnabled = 0;
    int32_t m_grfDisabled = 0;

private:
    CStep *m_pstep = nullptr; // weak
    int32_t m_ctag = 0;
};

// A new modifier for the character (one reference for the caller); null when the pool is out.
CStepMod *PStepModNew(CStep *pstep, int32_t grfEnabled, int32_t grfDisabled,
                      const SAryHeader<uint64_t> &arytag);

// Writes a modifier's values into its character's trait list.
struct CTraitThunk
{
    static void EntryUpdate(CStepMod *pmod);
};

// A trait held on one character while the context lives: kind 1 is a key context of one trait.
// Counted; records from the slot heap "CTraitContext slotheap". Main thread.
class CTraitContext final : public CBasic
{
public:
    CTraitContext(CStep *pstep, int32_t key);
    ~CTraitContext() override;
    QM_CLASS_IDENTITY(kcidTraitContext)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    // A key context of the trait for the character (one reference); null when the pool is out.
    static CTraitContext *PCreate(CStep *pstep, int32_t key);

    CStep *PStep() const { return m_pstep; }
    int32_t m_kind = 1;
    int32_t m_key = -1;

private:
    CStep *m_pstep = nullptr; // weak
};
