#include "ne/script/basic.h"

CBasic::~CBasic()
{
    liveTag = 0;
    referrers.DetachReferrers(this);
}
