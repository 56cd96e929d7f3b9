#include "ne/damage/damageinfo.h"

#include <algorithm>

bool SDamageInfo::FHasTagAt88(uint64_t hashTag) const
{
    return std::find(ahashTag.begin(), ahashTag.end(), hashTag) != ahashTag.end();
}

bool CDamageResult::FHasTag(uint64_t hashTag) const
{
    return std::find(ahashTag.begin(), ahashTag.end(), hashTag) != ahashTag.end();
}
