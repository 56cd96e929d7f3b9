#pragma once

#include "ne/math/vec.h"
#include "ne/phys/phystree.h"

#include <cstddef>
#include <cstdint>

struct SPhysLocalXform;
struct SPhysShapeData;

// A shape of a set definition: its data and its local transform (-1 none).
struct SPhysShapeRef
{
    int16_t iData;
    int16_t iLocal;
};
static_assert(sizeof(SPhysShapeRef) == 4);

// The shape set definition inside an object definition, as a pack holds it; pointers are
// resolved when the pack is linked.
struct alignas(16) SPhysSetData
{
    uint8_t abUnread0[64];
    SVec4 arowInertiaInv[3]; // inverse inertia rows, body space
    uint8_t abUnread1[16];
    SVec4 posCenterOfMass; // body space
    SVec4 mass;            // x: the body's mass
    int32_t iMaterial;     // the body's material and mass class; 0 non-blocking
    float flUnread0;
    float flUnread1;
    uint8_t bResponse40; // non-zero: the response mask gets 0x40
    uint8_t abPad0[3];
    const SPhysShapeData *adata;
    int32_t cData;
    uint8_t abPad1[4];
    const SPhysLocalXform *alocal;
    int32_t cLocal;
    uint8_t abPad2[4];
    const SPhysShapeRef *aref;
    int32_t cShape;
    uint8_t abPad3[4];
    const int32_t *aiBone; // the owner palette index of each matrix
    uint32_t cMatrix;
    uint8_t abPad4[4];
    SPhysTreeNode nodeTop; // boxes local to the set's matrices
};
static_assert(offsetof(SPhysSetData, arowInertiaInv) == 64 && offsetof(SPhysSetData, posCenterOfMass) == 128);
static_assert(offsetof(SPhysSetData, iMaterial) == 160 && offsetof(SPhysSetData, bResponse40) == 172);
static_assert(offsetof(SPhysSetData, adata) == 176 && offsetof(SPhysSetData, alocal) == 192);
static_assert(offsetof(SPhysSetData, aref) == 208 && offsetof(SPhysSetData, aiBone) == 224);
static_assert(offsetof(SPhysSetData, cMatrix) == 232 && offsetof(SPhysSetData, nodeTop) == 240);
static_assert(sizeof(SPhysSetData) == 288);
