#pragma once

#include <cstdint>

class CGlobSet;
struct SViewJobData;
template <class T> class CScratchAry;
struct SVisiblePart;

// Node types of visibility programs.
enum visnodek : uint8_t
{
    VISNODEK_Box = 0,
    VISNODEK_BoxRange = 1,
    VISNODEK_LodRange = 3,
    VISNODEK_LodSwitch = 4,
    VISNODEK_BitGatedSwitch = 5,
    VISNODEK_Leaf = 6,
    VISNODEK_Pad4 = 7,
    VISNODEK_Pad8 = 9,
    VISNODEK_RecordGatedSwitch = 10,
    VISNODEK_LeafOverride = 11,
};

// Several copies run on the job workers for one view: each claims instances of the
// model-instance list five at a time, runs their visibility programs and submits the visible
// parts to its own draw list, then releases the view's dependencies.
void ViewCullingJob(void *pvJobData);

// Runs one instance's program for the view and appends its visible parts. False when the
// program was stopped for malformed data (an unknown node, or a node, range or index beyond
// its array); the parts found before that stay appended.
bool FCullInstance(const SViewJobData &data, CGlobSet *pinst, CScratchAry<SVisiblePart> *papart);
