#include "ne/render/csfile.h"

#include "ne/reflect/classfactory.h"
#include "ne/render/techniqueref.h"

QM_DEFINE_DATA_FACTORY(SCsFile, kcidCsFile)

CAry<SCsFile *> g_arycsfile;

void SCsFile::OnCsFileLinked(SLoadable *pload)
{
    auto *pcsfile = static_cast<SCsFile *>(pload);
    if (pcsfile->m_hashName != ~0ull)
        g_arycsfile.Append(pcsfile);
}

void SCsFile::OnCsFileUnlinked(SLoadable *pload)
{
    auto *pcsfile = static_cast<SCsFile *>(pload);
    if (pcsfile->m_hashName != ~0ull) {
        for (int i = 0; i < g_arycsfile.C(); ++i) {
            if (g_arycsfile[i] == pcsfile) {
                g_arycsfile[i] = g_arycsfile[g_arycsfile.C() - 1];
                --g_arycsfile.m_c;
                break;
            }
        }
    }
    // Every reference bound to it forgets it, so none holds it past its pack.
    for (STechniqueRef *pref = pcsfile->m_pref; pref;) {
        STechniqueRef *prefNext = pref->prefNextBound;
        pref->pcsfile = nullptr;
        pref->prefNextBound = nullptr;
        pref = prefNext;
    }
    pcsfile->m_pref = nullptr;
}
