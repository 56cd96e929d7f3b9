#include "ne/math/vec.h"
#include "ne/scene/cubefaces.h"

#include <gtest/gtest.h>

TEST(CubeFaces, EachFaceIsOrthonormalWithItsHandedness)
{
    constexpr float s_aDet[kcCubeFace] = {-1, -1, -1, -1, 1, 1};
    for (int iFace = 0; iFace < kcCubeFace; ++iFace) {
        SCOPED_TRACE(iFace);
        const SXform &face = g_axformCubeFace[iFace];
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(face.row[i].w, 0.0f);
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(Dot3(face.row[i], face.row[j]), i == j ? 1.0f : 0.0f) << i << ", " << j;
        }
        EXPECT_EQ(Dot3(face.row[0], Cross(face.row[1], face.row[2])), s_aDet[iFace]);
        const SVec4 &t = face.row[3];
        EXPECT_TRUE(t.x == 0.0f && t.y == 0.0f && t.z == 0.0f && t.w == 1.0f);
    }
}

TEST(CubeFaces, XAxesCoverTheSixDirectionsInOrder)
{
    const SVec4 s_aDir[kcCubeFace] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                      {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    for (int iFace = 0; iFace < kcCubeFace; ++iFace)
        EXPECT_EQ(Dot3(g_axformCubeFace[iFace].row[0], s_aDir[iFace]), 1.0f) << iFace;
}
