#include "ne/render/skinnedinstance.h"

#include "ne/anim/modelskeleton.h"
#include "ne/render/gpujob.h"

CSkinnedInstance::~CSkinnedInstance()
{
    for (SPaletteRecord *prec : {precCur, precPrev}) {
        if (!prec)
            continue;
        if (prec->pbuf)
            prec->pbuf->Release();
        delete prec->pbuf;
        delete prec;
    }
}

void ComputeSkinningPalette(const SSkinnedModel &model, const SVec4 arowRot[3], const SVec4 &posRel,
                            float *pflOut)
{
    const float *aflPose = model.aflPose[model.iPose & 1];
    const float *aflInvBind = model.pskel ? model.pskel->m_aflInvBind : nullptr;
    if (!aflPose || !aflInvBind || !pflOut)
        return;
    const float aflT[3] = {posRel.x, posRel.y, posRel.z};
    for (int iBone = 0; iBone < model.cBone - 1; ++iBone) {
        const float *p = aflPose + 16 * iBone;
        const float *b = aflInvBind + 12 * iBone;
        float *o = pflOut + 12 * iBone;
        for (int r = 0; r < 3; ++r) {
            const float w[4] = {arowRot[r].x, arowRot[r].y, arowRot[r].z, aflT[r]};
            // Row r of world x pose (the world's fourth row is 0 0 0 1).
            float wp[4];
            for (int c = 0; c < 4; ++c)
                wp[c] = w[0] * p[c] + w[1] * p[4 + c] + w[2] * p[8 + c] + w[3] * p[12 + c];
            // Times the inverse bind (its fourth row is 0 0 0 1).
            for (int c = 0; c < 4; ++c)
                o[4 * r + c] = wp[0] * b[c] + wp[1] * b[4 + c] + wp[2] * b[8 + c] + (c == 3 ? wp[3] : 0.0f);
        }
    }
}
