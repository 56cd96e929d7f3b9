#pragma once

#include "ne/math/vec.h"

#include <cstdint>

struct SPhysBspTree;
struct SPhysShapeData;
struct SSphere;
struct SXform;

// A surface feature of a mesh that a sphere or an ellipsoid reaches: where, along which plane,
// the contact code, and up to three feature indices (-1 for none).
struct SSurfaceFeature
{
    SVec4 pos;
    SVec4 plane;
    int32_t code;
    int32_t aiFeature[3];
};

// Contact code of a push-out contact found by the embedded search.
inline constexpr int32_t kcodeEmbeddedSurface = 20;

// For a sphere whose centre lies inside the mesh's solid, the nearest face (or, on stored meshes
// whose loops mark them, edge or vertex) found by searching outward; writes at most cMax records,
// one per plane of the feature, and returns how many. 0 when the centre is not in the solid or
// the search reaches its limit without a surface.
int FindEmbeddedSphereSurface(const SPhysShapeData &mesh, const SPhysBspTree &tree, const SXform &m,
                              const SSphere &sphere, int cMax, SSurfaceFeature *afeature);
