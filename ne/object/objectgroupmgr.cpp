#include "ne/object/objectgroupmgr.h"

void ObjectGroupManager::Update()
{
    // No object group exists yet.
}
