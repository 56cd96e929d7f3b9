#include "ne/render/techniqueref.h"

#include "ne/gfx/pipelinestatetable.h"
#include "ne/render/commandcontext.h"
#include "ne/render/csfile.h"

void InitHashRef(STechniqueRef *pref, uint64_t hash)
{
    pref->hash = hash;
    pref->pcsfile = nullptr;
    pref->fSrtOnly = 0;
    pref->ppso = nullptr;
    pref->prefNextBound = nullptr;
}

namespace {

// Chains the reference into its program's bound list once.
void BindToProgram(STechniqueRef *pref, SCsFile *pcsfile)
{
    for (const STechniqueRef *prefBound = pcsfile->m_pref; prefBound; prefBound = prefBound->prefNextBound) {
        if (prefBound == pref)
            return;
    }
    pref->prefNextBound = pcsfile->m_pref;
    pcsfile->m_pref = pref;
}

} // namespace

CPipelineState *ResolveTechniqueRef(STechniqueRef *pref)
{
    if (!pref->pcsfile) {
        for (SCsFile *pcsfile : g_arycsfile) {
            if (pcsfile->m_hashName == pref->hash) {
                pref->pcsfile = pcsfile;
                break;
            }
        }
    }
    SCsFile *pcsfile = pref->pcsfile;
    if (!pcsfile)
        return nullptr;
    BindToProgram(pref, pcsfile);
    pref->fSrtOnly = pcsfile->m_acSlot[0] == 0 && pcsfile->m_acSlot[1] == 0 && pcsfile->m_acSlot[2] == 0 &&
                     pcsfile->m_acSlot[3] == 0;
    pref->ppso =
        g_psotable.PComputeState({pcsfile->m_cbBytecode, pcsfile->m_pvBytecode, pref->fSrtOnly != 0});
    return pref->ppso;
}

void ReleaseTechniqueRef(STechniqueRef *pref)
{
    if (SCsFile *pcsfile = pref->pcsfile) {
        for (STechniqueRef **ppref = &pcsfile->m_pref; *ppref; ppref = &(*ppref)->prefNextBound) {
            if (*ppref == pref) {
                *ppref = pref->prefNextBound;
                break;
            }
        }
    }
    pref->pcsfile = nullptr;
    pref->fSrtOnly = 0;
    pref->ppso = nullptr;
    pref->prefNextBound = nullptr;
}

void UseTechnique(const STechniqueRef *pref, CCommandContext *pctx)
{
    pctx->m_prefCompute = pref;
    pctx->SetComputeShader(pref->fSrtOnly != 0, pref->ppso);
}

void DispatchThreads(STechniqueRef *pref, CCommandContext *pctx, uint32_t x, uint32_t y, uint32_t z)
{
    ResolveTechniqueRef(pref);
    if (!pref->pcsfile)
        return;
    UseTechnique(pref, pctx);
    // The command keeps the thread counts; the program's group size divides them when it runs.
    pctx->Record(GPUCMDK_Dispatch, pref);
    SGpuCommand &cmd = pctx->m_acmd.back();
    cmd.au[0] = x;
    cmd.au[1] = y;
    cmd.au[2] = z;
}
