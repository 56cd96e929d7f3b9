#pragma once

#include "ne/reflect/classfactory.h"
#include "ne/reflect/classrec.h"
#include "ne/script/basic.h"

#include <cstddef>
#include <cstdint>

class CSo;

constexpr int32_t kcidObjectMod = 683;

// A mod bound to one solid object, its target (held weakly: the target's death leaves the mod
// without one, and then every operation does nothing). It keeps a removal value per physics part
// of the target, made on first use, and the particle systems it hid. Counted; records from the
// slot heap "OBJECT_MOD". Main thread.
class CObjectMod : public CBasic
{
public:
    explicit CObjectMod(CSo *psoTarget);
    ~CObjectMod() override;
    QM_CLASS_IDENTITY(kcidObjectMod)

    static void *operator new(size_t cb) noexcept;
    static void operator delete(void *pv) noexcept;

    // "REMOVE_ALL_PHYS": every physics part's removal value 1, then the target's body refreshes.
    void RemoveAllPhys();
    // "SET_REMOVE_PHYS": the value for each physics part of that name, each part refreshed.
    void SetRemovePhys(uint64_t oidPhys, int32_t tfn);
    // "SET_REMOVE_GROUP_PARTS": the value for the parts of the target model's group of that name;
    // a group the model does not have is a script error that only reports.
    void SetRemoveGroupParts(uint64_t oidGroup, int32_t tfn);
    // "SHOW_ALL_PSYS": each hidden particle system's hide count one lower (never below 0), and
    // the list emptied.
    void ShowAllPsys();

    // "DRAW_GLOBS": the draw value of the target's model; -1 until one is set and after the
    // target is gone (its model holds the value, so it goes with the model). Nothing without a
    // target.
    void SetDrawGlobs(int32_t tfn);
    int32_t GetDrawGlobs() const { return m_psoTarget ? m_tfnDraw : -1; }

    CSo *Target() const { return m_psoTarget; }
    // The physics parts' removal values, null until first used.
    const int32_t *PTfnPhys() const { return m_atfnPhys; }
    int32_t CPhys() const { return m_cPhys; }

private:
    // Makes the physics values on first use, one per part of the target's body.
    bool FEnsurePhys();

    CSo *m_psoTarget = nullptr;  // weak
    int32_t *m_atfnPhys = nullptr;
    int32_t m_cPhys = 0;
    int32_t m_tfnDraw = -1;
};

// A new mod bound to the object; null when the pool is exhausted.
CObjectMod *PObjectModNew(CSo *pso);
