#include "ne/natives/titleworld.h"

#include "ne/boot/staticstr.h"
#include "ne/core/hashname.h"
#include "ne/world/worldmgr.h"

bool FIsInTitleWorldOrLoading()
{
    return g_worldmgr.FIsTitleWorld() ||
           g_worldmgr.GetWarpWorldNameHash() == HashName(g_strTitleWorld.Psz());
}
