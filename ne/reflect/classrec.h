#pragma once

#include <cstdint>

// Factory of a class: one pointer argument (an arena for engine objects, or
// null for the default heap) and the new, constructed instance.
using PfnClassCreate = void *(*)(void *pvArg);

// The record of one class id. Only the fields reached so far, in their
// order.
struct SClassRecord
{
    SClassRecord *m_pclassrecParent; // null for a root
    int32_t m_cid;                   // the record's index in the table
    int32_t m_cidLast;               // last descendant id
    SClassRecord *m_pclassrecLinked; // object class <-> definition-data class
    PfnClassCreate m_pfnCreate;      // null for a class never created by id
};

constexpr int kcClassRecord = 1352; // class ids 0..1351

// One record per class id, filled before the program's entry point and
// read-only afterwards.
extern SClassRecord g_aclassrec[kcClassRecord];
