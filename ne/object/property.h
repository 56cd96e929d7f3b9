#pragma once

#include "ne/script/variant.h"

#include <cstdint>

// Kinds of script properties.
constexpr int32_t kPropkObjectVar = 0;    // replicated by the owner machine
constexpr int32_t kPropkClientVar = 1;    // one value per machine
constexpr int32_t kPropkLocalVar = 2;     // this machine only
constexpr int32_t kPropkPersistedVar = 3; // kept in the save data

// One script property of a script class, in its descriptor table
// (object variables first).
struct SPropertyDesc
{
    uint64_t m_key;     // HashName of the property's name
    int32_t m_type;     // script type code; an object type is 0x2000 | class id
    int32_t m_kind;     // kPropk*
    int32_t m_fKeep;    // keeps a persisted variable through "RESET_PERSISTED_VARS"
    const void *m_pvDefault; // raw default; for an object type an int32 link number (-1 none)
};

// One entry of an object's property array.
struct SPropertyEntry
{
    const SPropertyDesc *m_pdesc;
    CVariant m_var;
};
