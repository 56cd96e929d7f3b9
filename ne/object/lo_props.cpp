// Script properties of world objects: the property array, typed writes and
// who may write them.

#include "ne/coop/clientvarsnapshot.h"
#include "ne/coop/netsession.h"
#include "ne/coop/snapobject.h"
#include "ne/object/lo.h"
#include "ne/object/lodata.h"
#include "ne/reflect/classrec.h"
#include "ne/script/splicecallback.h"
#include "ne/script/spliceenv.h"

#include <cstring>

namespace {

bool FIsMachineId(int idMachine)
{
    return idMachine >= 0 && idMachine <= 0xff;
}

const SpliceClass *PScriptClass(const CLo *plo)
{
    const SLoData *pdata = plo->m_pdata;
    return pdata && pdata->m_pbinding ? pdata->m_pbinding->m_pclass : nullptr;
}

// A value of type vType may go into a property of type dType: the same
// type, or an object of a class derived from the property's class.
bool FTypeAccepts(int32_t dType, int32_t vType)
{
    if (dType == vType)
        return true;
    if ((dType | vType) & kSpliceTypeListBit)
        return false;
    if ((dType & kSpliceTypeKindMask) != kSpliceTypeObjectBit ||
        (vType & kSpliceTypeKindMask) != kSpliceTypeObjectBit)
        return false;
    return FClassIdIsA(vType & kSpliceTypeClassMask, dType & kSpliceTypeClassMask);
}

} // namespace

void CLo::GetPropertyDefault(CVariant *pvar, const SPropertyDesc *pdesc) const
{
    *pvar = CVariant();
    const int32_t type = pdesc->m_type;
    if ((type & (kSpliceTypeListBit | kSpliceTypeKindMask)) == kSpliceTypeObjectBit) {
        // Linked objects of the owner's group join once spawn groups land;
        // until then every link gives a null object.
        pvar->AssignObject(nullptr, type & kSpliceTypeClassMask);
        return;
    }
    const vark vk = VarkFromSpliceType(type);
    if (vk == kVarkString || FVarkIsBoxed(vk)) {
        // Counted payloads are never raw words: the type's own default.
        pvar->InitDefault(type);
        return;
    }
    pvar->type = type;
    if (pdesc->m_pvDefault) {
        // The raw default holds the payload as the value keeps it.
        const size_t cb = type == kSpliceTypeBool                          ? 1
                          : (type & kSpliceTypeKindMask) == kSpliceTypeOid ? 8
                                                                           : 4;
        std::memcpy(&pvar->payload, pdesc->m_pvDefault, cb);
    }
}

void CLo::ApplyDefinitionProperties()
{
    const SpliceClass *pclass = PScriptClass(this);
    if (pclass) {
        m_aryprop.reserve(m_aryprop.size() + size_t(pclass->m_cdesc));
        for (int i = 0; i < pclass->m_cdesc; ++i) {
            SPropertyEntry *pentry = &m_aryprop.emplace_back();
            pentry->m_pdesc = &pclass->m_apdesc[i];
            GetPropertyDefault(&pentry->m_var, pentry->m_pdesc);
        }
        if (pclass->CountEntriesOfKind(kPropkClientVar) > 0)
            m_bFlags |= kfLoClientVars;
        else
            m_bFlags &= ~kfLoClientVars;
    }
    m_bFlags |= kfLoPropsBound;
    // Saved persisted values replace their defaults here once the save
    // data's store of persisted variables lands.
    for (size_t i = 0; i < m_aryprop.size(); ++i) {
        SPropertyEntry &entry = m_aryprop[i];
        if (entry.m_pdesc->m_kind == kPropkClientVar)
            continue;
        const CVariant var = entry.m_var;
        int mode = 0;
        const void *apvArg[] = {&entry.m_pdesc->m_key, &var, &var, &mode};
        PRunSpliceCallback(this, EVID_OnObjectVarChanged, 2, apvArg);
    }
}

SPropertyEntry *CLo::PFindPropertyEntry(uint64_t key)
{
    for (SPropertyEntry &entry : m_aryprop) {
        if (entry.m_pdesc->m_key == key)
            return &entry;
    }
    return nullptr;
}

int CLo::GetSpliceMemberCount(int32_t kind) const
{
    const SpliceClass *pclass = PScriptClass(this);
    return pclass ? pclass->CountEntriesOfKind(kind) : 0;
}

int64_t CLo::GetSpliceClassKind() const
{
    const SpliceClass *pclass = PScriptClass(this);
    return kgrfSpliceClassKindLo | (pclass && pclass->m_cMember > 0 ? kgrfSpliceClassKindMembers : 0);
}

bool CLo::GetSpliceMemberIndex(uint64_t hash) const
{
    const SpliceClass *pclass = PScriptClass(this);
    if (!pclass)
        return false;
    for (int32_t i = 0; i < pclass->m_cMember; ++i) {
        if (pclass->m_amemberHash[i] == hash)
            return true;
    }
    return false;
}

bool CLo::FIsLocallyOwned() const
{
    if (m_replicationMode == -1)
        return true;
    return m_psnapobj && m_psnapobj->m_idMachineOwner == PNetSession()->m_idMachineLocal;
}

bool CLo::SetPropertyValue(int iprop, const CVariant &var, int mode)
{
    if (mode == 0 || !(m_bFlags & kfLoPropsBound) || iprop < 0 || size_t(iprop) >= m_aryprop.size())
        return false;
    SPropertyEntry &entry = m_aryprop[iprop];
    const SPropertyDesc *pdesc = entry.m_pdesc;
    if (!FTypeAccepts(pdesc->m_type, var.type))
        return false;
    CVariant varNew = var;
    if (varNew.type != pdesc->m_type)
        varNew.AssignObject(var.PObject(), pdesc->m_type & kSpliceTypeClassMask);
    if (pdesc->m_kind == kPropkClientVar)
        return false;
    if (mode == 1 && pdesc->m_kind == kPropkObjectVar && m_psnapobj && !FIsLocallyOwned())
        return false;
    if (entry.m_var.FEqual(varNew))
        return true;
    const CVariant varOld = entry.m_var;
    entry.m_var = varNew;
    // The synced-variable component (object variables) and the save data's
    // store (persisted ones) take the value here once they land.
    const void *apvArg[] = {&pdesc->m_key, &varOld, &varNew, &mode};
    PRunSpliceCallback(this, EVID_OnObjectVarChanged, 2, apvArg);
    return true;
}

bool CLo::SetObjectVar(uint64_t key, const CVariant &var)
{
    SPropertyEntry *pentry = PFindPropertyEntry(key);
    if (!pentry || pentry->m_pdesc->m_kind == kPropkClientVar)
        return false;
    return SetPropertyValue(int(pentry - m_aryprop.data()), var, 1);
}

bool CLo::GetObjectVar(uint64_t key, CVariant *pvar)
{
    *pvar = CVariant();
    SPropertyEntry *pentry = PFindPropertyEntry(key);
    if (!pentry || pentry->m_pdesc->m_kind == kPropkClientVar)
        return false;
    *pvar = pentry->m_var;
    return true;
}

void CLo::RefreshScriptProperties()
{
    for (size_t i = 0; i < m_aryprop.size(); ++i) {
        if (m_aryprop[i].m_pdesc->m_kind != kPropkPersistedVar)
            continue;
        CVariant var;
        GetPropertyDefault(&var, m_aryprop[i].m_pdesc);
        SetPropertyValue(i, var, 1);
    }
}

void CLo::ResetScriptProperties()
{
    for (size_t i = 0; i < m_aryprop.size(); ++i) {
        const SPropertyDesc *pdesc = m_aryprop[i].m_pdesc;
        if (pdesc->m_kind != kPropkPersistedVar || pdesc->m_fKeep)
            continue;
        CVariant var;
        GetPropertyDefault(&var, pdesc);
        SetPropertyValue(i, var, 1);
    }
}

int CLo::ClientVarIndex(const SPropertyEntry *pentry) const
{
    return int(pentry - m_aryprop.data()) - GetSpliceMemberCount0();
}

namespace {

// The client-variable entry of the key; null (a script error for the
// caller) when it is missing or of another kind.
SPropertyEntry *PClientVarEntry(CLo *plo, uint64_t key)
{
    SPropertyEntry *pentry = plo->PFindPropertyEntry(key);
    return pentry && pentry->m_pdesc->m_kind == kPropkClientVar ? pentry : nullptr;
}

} // namespace

bool CLo::GetLocalClientVar(uint64_t key, CVariant *pvar)
{
    *pvar = CVariant();
    SPropertyEntry *pentry = PClientVarEntry(this, key);
    if (!pentry)
        return false;
    const int iClientVar = ClientVarIndex(pentry);
    const CClientVarSnapshot *pcvsnap = PClientVarSnapshot(m_psnapobj, PNetSession()->m_idMachineLocal);
    if (pcvsnap && iClientVar >= 0) {
        if (const CVariant *pvarSnap = pcvsnap->PValue(iClientVar))
            *pvar = *pvarSnap;
        return true;
    }
    *pvar = pentry->m_var;
    return true;
}

bool CLo::GetClientVar(uint64_t key, int idMachine, CVariant *pvar)
{
    *pvar = CVariant();
    SPropertyEntry *pentry = PClientVarEntry(this, key);
    if (!pentry)
        return false;
    // Machine ids are bytes: an id outside them names no store (and must not wrap onto one).
    const CClientVarSnapshot *pcvsnap =
        FIsMachineId(idMachine) ? PClientVarSnapshot(m_psnapobj, uint8_t(idMachine)) : nullptr;
    if (!pcvsnap)
        return idMachine != PNetSession()->m_idMachineLocal;
    if (const CVariant *pvarSnap = pcvsnap->PValue(ClientVarIndex(pentry)))
        *pvar = *pvarSnap;
    return true;
}

bool CLo::FHasClientVarSnapshot(int idMachine) const
{
    return FIsMachineId(idMachine) && PClientVarSnapshot(m_psnapobj, uint8_t(idMachine)) != nullptr;
}

bool CLo::SetLocalClientVar(uint64_t key, const CVariant &var)
{
    SPropertyEntry *pentry = PClientVarEntry(this, key);
    if (!pentry)
        return false;
    const int iClientVar = ClientVarIndex(pentry);
    if (iClientVar < 0)
        return false;
    if (!m_psnapobj) {
        // Not replicated: this machine's value is the property's own.
        if (!pentry->m_var.FEqual(var)) {
            const CVariant varOld = pentry->m_var;
            pentry->m_var = var;
            SendScriptEventToPeers(iClientVar, 0, varOld, var, nullptr);
        }
        return true;
    }
    PClientVarSnapshotEnsure(m_psnapobj, PNetSession()->m_idMachineLocal)
        ->SetClientVar(this, iClientVar, var);
    return true;
}

void CLo::SendScriptEventToPeers(int iClientVar, int arg, const CVariant &varA, const CVariant &varB,
                                 const CClientVarSnapshot *pcvsnap)
{
    if (!(m_bFlags & kfLoPropsBound))
        return;
    const int iprop = iClientVar + GetSpliceMemberCount0();
    if (iprop < 0 || size_t(iprop) >= m_aryprop.size())
        return;
    const uint64_t key = m_aryprop[size_t(iprop)].m_pdesc->m_key;
    const int idMachine = pcvsnap ? pcvsnap->m_idMachine : PNetSession()->m_idMachineLocal;
    const void *apvArg[] = {&key, &varA, &varB, &arg, &idMachine};
    PRunSpliceCallback(this, EVID_OnClientVarChanged, 2, apvArg);
}

PfnSpliceSpawn CLo::PFirstScriptMember() const
{
    return m_pdata && m_pdata->m_pbinding ? m_pdata->m_pbinding->m_pfnSpawn : nullptr;
}
