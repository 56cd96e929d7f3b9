#pragma once

// Builds collision shape records (convex meshes with edge loops, faces and a solid BSP; spheres;
// ellipsoids; terrain records; sets of them), terrain height fields, and their file image, in
// which every pointer is an offset into the image. The tests build their fixtures here too.

#include "ne/environ/terrain.h"
#include "ne/phys/physshape.h"

#include <cstdint>
#include <string>
#include <vector>

// One shape record with the arrays it points at. Bind() points the record at the arrays again
// after they change (or after a copy).
struct SPhysGenShape
{
    SPhysShapeData data = {};
    std::vector<SPhysVertex> aryVert;
    std::vector<SPhysLoopEntry> aryLoop;
    std::vector<SVec4> aryPlane; // the face planes, further planes, the two sentinels
    std::vector<SPhysShapeFace> aryFace;
    std::vector<SPhysBspNode> aryNode;

    SPhysGenShape() = default;
    SPhysGenShape(const SPhysGenShape &other) { *this = other; }
    SPhysGenShape &operator=(const SPhysGenShape &other);
    void Bind();
};

// The sentinel planes that end a mesh's planes: every point lies behind the first and in front
// of the second.
extern const SVec4 g_planePhysGenSolid;
extern const SVec4 g_planePhysGenEmpty;

// The convex hull of the points as a mesh: triangle faces whose loops are marked as generated
// hulls mark them, and a BSP that chains the face planes. False when the points span no volume
// or the hull has more faces than a BSP path may hold.
bool PhysGenConvexMesh(int cPoint, const SVec4 *aPoint, SPhysGenShape &out);
bool PhysGenBox(const SVec4 &min, const SVec4 &max, SPhysGenShape &out);
// Two convex meshes joined under a splitting plane: a behind it, b in front; the BSP's root is
// the splitting plane's node.
bool PhysGenJoin(const SPhysGenShape &a, const SPhysGenShape &b, const SVec4 &planeSplit, SPhysGenShape &out);
void PhysGenSphere(const SVec4 &centre, float radius, SPhysGenShape &out);
// Half-axes as vectors from the centre.
void PhysGenEllipsoid(const SVec4 &centre, const SVec4 &axisX, const SVec4 &axisY, const SVec4 &axisZ,
                      SPhysGenShape &out);
void PhysGenTerrain(const SAabb &box, uint32_t grfCategory, SPhysGenShape &out);

// A level-0 height field with cx x cy samples from the cell (xMin, yMin).
struct SPhysGenHeightField
{
    std::vector<float> aryHeight;
    std::vector<uint8_t> aryMaterial;
    std::vector<int16_t> arySurfaceMaterial;
    STerrainSamples samples = {};

    SPhysGenHeightField() = default;
    SPhysGenHeightField(const SPhysGenHeightField &other) { *this = other; }
    SPhysGenHeightField &operator=(const SPhysGenHeightField &other);
    void Bind();
};
// Heights from the function of the world position of each sample.
void PhysGenHeightField(int32_t xMin, int32_t yMin, int32_t cx, int32_t cy,
                        float (*pfnHeight)(float x, float y), SPhysGenHeightField &out);

// Faults a shape can be given, each one a record that loading must refuse.
enum PHYSGENFAULTK
{
    PHYSGENFAULTK_BspChild,        // a BSP child past the node array
    PHYSGENFAULTK_BspPlane,        // a BSP plane index past the planes
    PHYSGENFAULTK_BspRoot,         // the root past the node array
    PHYSGENFAULTK_BspCycle,        // a node below itself
    PHYSGENFAULTK_BspDeep,         // a path of 256 nodes
    PHYSGENFAULTK_LoopRange,       // a face's loop past the loop array
    PHYSGENFAULTK_LoopVertex,      // a loop vertex past the vertices
    PHYSGENFAULTK_NeighbourFace,   // a neighbour face past the face table
    PHYSGENFAULTK_FaceMaterial,    // a face material past the material table
    PHYSGENFAULTK_FixedMaterial,   // the fixed material past the material table
    PHYSGENFAULTK_EllipsoidVertex, // an ellipsoid with three vertices
    PHYSGENFAULTK_Max,
};
const char *PszPhysGenFault(PHYSGENFAULTK fault);
// Gives the shape the fault (turning it into the kind the fault needs). False for an unknown fault.
bool PhysGenCorrupt(PHYSGENFAULTK fault, SPhysGenShape &shape);

// The file image: a header, the records, then their arrays and the height field, 16-byte aligned.
struct SPhysGenImage
{
    std::vector<SVec4> aryStorage;                // the image, aligned
    std::vector<const SPhysShapeData *> aryShape; // the records loading accepted
    int cRefused = 0;
    bool fHeightField = false;
    STerrainSamples samples = {};
};
void PhysGenWriteImage(const std::vector<const SPhysGenShape *> &aryShape, const SPhysGenHeightField *pfield,
                       std::vector<uint8_t> &image);
// Links an image in place of a pack: offsets become pointers once they are checked to lie inside
// the image, then every record is checked; a refused record is left out. False with a log line
// for an image that is not one.
bool PhysGenReadImage(const uint8_t *pb, uint64_t cb, SPhysGenImage &out);
bool PhysGenWriteFile(const std::string &path, const std::vector<uint8_t> &image);
