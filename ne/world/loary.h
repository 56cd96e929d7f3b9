#pragma once

#include "ne/object/lo.h"

class CSpliceList;

constexpr int32_t kcidLoList = 371;
constexpr int32_t kcidLoAry = 372;

// A world object that stands for a set of other objects. So far what scripts read of it:
// the list of its elements that they see in place of the container.
class CLoList : public CLo
{
public:
    QM_CLASS_IDENTITY(kcidLoList)
};

// The ordered container. Its element list is counted and null while the array is not
// linked into the world. Main thread.
class CLoAry : public CLoList
{
public:
    CLoAry() = default;
    CLoAry(const CLoAry &) = delete;
    CLoAry &operator=(const CLoAry &) = delete;
    ~CLoAry() override;
    QM_CLASS_IDENTITY(kcidLoAry)

    // Takes a reference on the list and drops the one on the list it held.
    void SetElementList(CSpliceList *plist);

    CSpliceList *m_plistElements = nullptr;
};

// The element list of an object container; null for any other object.
CSpliceList *PLoAryList(const CLo *plo);
