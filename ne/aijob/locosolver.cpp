#include "ne/aijob/locosolver.h"

#include <cassert>

bool CLocoSolver::s_fPrePhase3Open = false;
int32_t CLocoSolver::s_cPrePhase3 = 0;
int32_t CLocoSolver::s_cUpdateAll = 0;
int32_t CLocoRequestList::s_cUpdate = 0;
std::vector<CLocoRequestList::SRequest> CLocoRequestList::s_arequest;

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

void CLocoRequestList::Process(const CMovie *pmovie)
{
    if (!pmovie) {
        s_arequest.clear();
        return;
    }
    std::erase_if(s_arequest, [pmovie](const SRequest &req) { return req.pmovie != pmovie; });
}
