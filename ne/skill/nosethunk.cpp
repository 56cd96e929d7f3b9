#include "ne/skill/nosethunk.h"

extern const uint32_t g_cbCNoseThunk = sizeof(CNoseThunk);

namespace {

CAry<CNoseThunk *> s_arypnose{MEMK_Ary};

} // namespace

const CAry<CNoseThunk *> &CNoseThunk::AryLive()
{
    return s_arypnose;
}

CNoseThunk::CNoseThunk(int32_t nosetk)
{
    s_arypnose.Append(this);
    KindSet(nosetk);
}

CNoseThunk::~CNoseThunk()
{
    KindSet(knosetkNone);
    for (int i = 0; i < s_arypnose.C(); ++i) {
        if (s_arypnose.m_pv[i] == this) {
            s_arypnose.RemoveAt(i); // later noses move up
            break;
        }
    }
}

void CNoseThunk::KindSet(int32_t nosetk)
{
    if (nosetk == m_nosetk)
        return;
    // Leaving the off kind starts the nose at the hero camera's default target, and flying it
    // needs the hero's joystick, the ocean's disturbances and the frame stages; none of them
    // can reach a nose yet, so the nose keeps the point it has.
    m_nosetk = nosetk;
    if (nosetk == knosetkNone) {
        if (!m_fLimitsSet) {
            m_posLimitStart = {};
            m_posLimitEnd = {};
            m_dxLimit = 0.0f;
        }
        m_pos = {};
        m_vel = {};
    }
}
