#pragma once

#include "ne/object/so.h"

#include <cstdint>

constexpr int32_t kcidBreakable = 34;
constexpr int32_t ksignalBreakableDemolished = 42;

// A breakable object: a solid object whose break parts report to the node of a parent breakable
// it belongs to, so that its full demolition breaks that node in turn. Main thread.
class CBreakable : public CSo
{
public:
    CBreakable() = default;
    ~CBreakable() override;
    QM_CLASS_IDENTITY(kcidBreakable)

    // The default, then the trigger for a part not excluded; once every counted part is final or
    // locked, signal 42 with the breakable and the parent's node from its position.
    void OnBreakPartChanged(int32_t iPart) override;
    // Points the parent reference at the parent (re-registering it when it changes).
    void SetBreakParent(CSo *psoParent, int32_t iNode);

    CBasic *m_pParentBreakable = nullptr; // weak
    int32_t m_iParentNode = -1;
};
