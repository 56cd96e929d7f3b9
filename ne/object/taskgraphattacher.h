#pragma once

#include "ne/object/so.h"

constexpr int32_t kcidTaskgraphAttacher = 97;

// A solid object that hands its task span to the objects attached under it: when it leaves the
// simulation they take its first and last task slots, and every state change it is given
// reaches them too. Main thread.
class CTaskgraphAttacher : public CSo
{
public:
    CTaskgraphAttacher() = default;
    QM_CLASS_IDENTITY(kcidTaskgraphAttacher)

    // The base removal; then the children take this object's task slots, and this object
    // applies the state of its task span (when it has one).
    void RequestRemove() override;
    // The base change, then the same change for every child world object.
    void ApplyStateChange(int kind, int arg) override;
};
