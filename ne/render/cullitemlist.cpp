#include "ne/render/cullitemlist.h"

void CCullItemList::Init()
{
    // Items are added by the views that cull them; none exist yet.
}

void CCullItemList::Update()
{
    // The list stays empty until views cull items.
}
