#include "ne/anim/animframe.h"

SAnimationFrameCounts g_animframecounts;

void AnimationFramePass()
{
    ++g_animframecounts.cFramePass;
}

void AnimationPoolReset()
{
    ++g_animframecounts.cPoolReset;
}

void AnimationResetForLoad()
{
    ++g_animframecounts.cResetForLoad;
}
