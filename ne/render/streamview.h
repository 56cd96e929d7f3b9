#pragma once

#include <cstdint>

class CSo;
struct SVec4;

// What an object on the streaming manager's object list shows a view: its area weight, texel
// density, squared distance from the view and the material set it draws with.
struct SStreamViewEntry
{
    float area;
    float density;
    float d2;
    uint16_t idSet;
};

SStreamViewEntry StreamViewEntryOf(const CSo &so, const SVec4 &posView);
