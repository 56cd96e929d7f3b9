#pragma once

#include "ne/math/vec.h"

#include <cstdint>

class CMicroPathFilter;

// Short searches over the navigation cells around a character. Paths and their links come
// from g_slotheapMicroPath and g_slotheapMicroPathLink.
class CMicroPath
{
public:
    struct SLink; // a search node, linked into one bucket list and possibly the open list

    struct SList
    {
        SLink *m_pHead;
        SLink *m_pTail;
    };

    // The goal a search copies from its caller; m_kind is -1 while none is set.
    struct SGoal
    {
        int32_t m_kind;
        int32_t m_iCell;
        SVec4 m_pos;
    };

    static constexpr int s_cPlaneMax = 8;
    static constexpr int s_cBucket = 64;
    static constexpr int s_cNodeOpenedMax = 256; // the searches stop adding nodes here
    static constexpr int s_cNodeTotalMax = 512;

    // The working state of one search, on the caller's stack for the duration of the call.
    // The plane storage is left uninitialised: only the first m_cPlane planes are read.
    struct SSearch
    {
        // The estimate the search ranks nodes by.
        static constexpr int32_t s_modeNone = -1;
        static constexpr int32_t s_modeDirection = 0; // along m_dir toward m_posTarget
        static constexpr int32_t s_modeGoal = 1;      // straight-line distance to m_posGoal

        SSearch &Init();

        int32_t m_mode;
        uint32_t m_kindMask;         // bit k: cells of kind k may be entered
        CMicroPathFilter *m_pFilter; // null accepts every cell
        SVec4 m_posStart;
        SVec4 m_dir;
        SVec4 m_posTarget;
        SVec4 m_posGoal;
        SVec4 m_aplane[s_cPlaneMax];
        int32_t m_cPlane;
        SLink *m_alist[s_cBucket];
        SList m_listOpen;
        int32_t m_cNodeOpened;
        int32_t m_cNodeTotal;
        SGoal m_goal;
    };
};
