#include "ne/story/storycomponent.h"

#include "ne/reflect/classfactory.h"

extern const uint32_t g_cbCStoryComponent = sizeof(CStoryComponent);
