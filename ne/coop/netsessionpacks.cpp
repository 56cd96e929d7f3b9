#include "ne/coop/netsessionpacks.h"

#include "ne/coop/netsession.h"
#include "ne/file/pack.h"

namespace {

// Ordinals name at most 65,535 packs; a pack without one is not the session's to name.
void NoteState(const CPack *ppack)
{
    if (!ppack || ppack->m_iManifest <= 0)
        return;
    std::vector<int8_t> &astate = PNetSession()->m_astatePackByOrdinal;
    const size_t iordinal = size_t(ppack->m_iManifest);
    if (astate.size() <= iordinal)
        astate.resize(iordinal + 1, int8_t(-1));
    astate[iordinal] = ppack->m_statePublic;
}

} // namespace

void ReportPackState(const CPack *ppack)
{
    NoteState(ppack);
}

void ReportManifestInstalled(const CPack *ppack)
{
    NoteState(ppack);
}

int CNetSession::PackStateOfOrdinal(int ordinal) const
{
    return ordinal > 0 && size_t(ordinal) < m_astatePackByOrdinal.size() ? m_astatePackByOrdinal[size_t(ordinal)] : -1;
}
