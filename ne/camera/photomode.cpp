#include "ne/camera/photomode.h"

CPhotoMode *PPhotoMode()
{
    static CPhotoMode s_photomode;
    return &s_photomode;
}

void CPhotoMode::Update()
{
    // Nothing can request photo mode yet, so it stays off.
}
