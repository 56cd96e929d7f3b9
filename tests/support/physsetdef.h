#pragma once

#include "ne/phys/physsetdata.h"
#include "ne/phys/physshape.h"
#include "tools/physgen/physgen.h"

#include <vector>

// A shape set definition as a pack would hold it, built from generated shapes: one shape per
// added shape data, matrix 0 carried by the object's root (palette bone -1) unless bones are
// given, and a top node over the shapes' leaves. Build once every shape is added; the
// definition points into this record, which must outlive the objects spawned from it.
struct SPhysSetDefBuilder
{
    std::vector<SPhysGenShape> aryShape;
    std::vector<SPhysShapeData> aryData;
    std::vector<SPhysShapeRef> aryRef;
    std::vector<int32_t> aryBone = {-1};
    SPhysTree treeTop = {};
    SPhysSetData def = {};

    SPhysGenShape &AddBox(const SVec4 &min, const SVec4 &max, int16_t material = -1, uint32_t grfCategory = 0)
    {
        aryShape.emplace_back();
        PhysGenBox(min, max, aryShape.back());
        aryShape.back().data.iMaterialFixed = material;
        aryShape.back().data.grfCategory = grfCategory;
        return aryShape.back();
    }

    const SPhysSetData *PBuild()
    {
        aryData.clear();
        aryRef.clear();
        for (SPhysGenShape &shape : aryShape) {
            shape.Bind();
            aryRef.push_back({int16_t(aryData.size()), -1});
            aryData.push_back(shape.data);
        }
        def = {};
        def.iMaterial = 7;
        def.adata = aryData.data();
        def.cData = int32_t(aryData.size());
        def.aref = aryRef.data();
        def.cShape = int32_t(aryRef.size());
        def.aiBone = aryBone.data();
        def.cMatrix = uint32_t(aryBone.size());
        treeTop.Init();
        SPhysTreeNode &top = def.nodeTop;
        top.Init();
        top.nodek = PHYSNODEK_Internal;
        top.ptreeChildren = &treeTop;
        for (size_t i = 0; i < aryData.size() && i < SPhysTree::s_cNode; ++i) {
            SPhysTreeNode &leaf = treeTop.anode[i];
            leaf.box = aryData[i].LocalBox();
            leaf.nodek = PHYSNODEK_Shape;
            leaf.iShape = int32_t(i);
            leaf.iMatrix = int8_t(aryData[i].iMatrix);
            ++top.cChild;
        }
        // One matrix for all leaves: the top node is local to it as well.
        SPhysTreeBuilder::RefitNode(top);
        return &def;
    }
};
