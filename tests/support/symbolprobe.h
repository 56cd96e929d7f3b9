#pragma once

#include "ne/core/hashname.h"
#include "ne/symbols/builtinsymbol.h"
#include "ne/symbols/symbolthunk.h"

// A made-up record "PROBE" of an int member of a probe class T, carrying the accessors its
// flags name: T::GetN, T::SetN and the resolver T::PvPart. Tests build the access forms
// the table may hold from it without depending on which records our code binds.
template <class T> SBuiltinSymbol ProbeSymbol(uint64_t symf, int32_t type, int32_t ib)
{
    SBuiltinSymbol sym = {};
    sym.m_hash = uint64_t(HashName("PROBE"));
    sym.m_hashType = -1;
    sym.m_symf = symf;
    sym.m_splicetype = type;
    sym.m_grfScope = 0x4;
    sym.m_ibMember = ib;
    sym.m_pchzName = "PROBE";
    if (symf & SYMF_GetAccessor)
        sym.m_mfnGet = SymbolThunk::Getter<&T::GetN>();
    if (symf & SYMF_SetAccessor)
        sym.m_mfnSet = SymbolThunk::Setter<&T::SetN>();
    if (symf & SYMF_Resolve)
        sym.m_mfnResolve = SymbolThunk::Resolver<&T::PvPart>();
    return sym;
}
