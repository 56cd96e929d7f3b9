#include "ne/aijob/locosolver.h"

#include <cassert>

bool CLocoSolver::s_fPrePhase3Open = false;
int32_t CLocoSolver::s_cPrePhase3 = 0;
int32_t CLocoSolver::s_cUpdateAll = 0;
int32_t CLocoRequestList::s_cUpdate = 0;

void CLocoSolver::PrePhase3Update()
{
    assert(!s_fPrePhase3Open);
    s_fPrePhase3Open = true;
}

void CLocoSolver::FinishPrePhase3()
{
    if (!s_fPrePhase3Open)
        return;
    s_fPrePhase3Open = false;
    ++s_cPrePhase3;
}

void CLocoSolver::UpdateAll()
{
    ++s_cUpdateAll;
}

void CLocoRequestList::Update()
{
    ++s_cUpdate;
}
