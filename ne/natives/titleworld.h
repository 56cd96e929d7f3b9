#pragma once

// True when the current world is the title world, or a warp to it is live.
bool FIsInTitleWorldOrLoading();
