#pragma once

#include "ne/script/splicetype.h"

#include <cstdint>

class CSpliceEnv;
struct SpliceClass;

// Variables by name in a script class and along an environment's parent chain. Only the
// first member with a given hash is ever considered. Main thread.

// The member's offset, or -1: kind 255 accepts any type; otherwise an untyped member or one
// of another kind gives -1.
int32_t FindMemberOffset(const SpliceClass *pclass, uint64_t hash, vark vk);
// The variable's address in the first environment whose class has it; null when none has,
// or when that environment has no local storage.
uint8_t *PSpliceSymbolFind(CSpliceEnv *penv, uint64_t hash, vark vk);
// The same walk, answering the owning environment and the offset ((null, -1) when none).
CSpliceEnv *PSpliceSymbolFindByKind(CSpliceEnv *penv, uint64_t hash, vark vk, int32_t *pib);
// A member of exactly this type code with a member number and storage.
CSpliceEnv *PSpliceSymbolFindOwner(CSpliceEnv *penv, uint64_t hash, splicetype type, int32_t *pib);
// A member with a member number and storage, of any type: the owning environment, the
// offset and the member's type ((null, -1) when none has it).
CSpliceEnv *PSpliceSymbolFindChain(CSpliceEnv *penv, uint64_t hash, splicetype *ptype, int32_t *pib);
// The member number of the class's first member with the hash; 0 when none.
uint8_t SpliceClassMemberNumber(const SpliceClass *pclass, uint64_t hash);

// Tables of keyed lists in compiled data: rows {key, entries, count}, each entry a pointer
// with a 32-bit value.
struct SKeyedEntry
{
    const void *pv;
    uint32_t n;
};

struct SKeyedRow
{
    uint64_t key;
    const SKeyedEntry *aentry;
    uint32_t c;
};

// The first row with the key, or null.
const SKeyedRow *FindKeyedList(const SKeyedRow *arow, int crow, uint64_t key);
// The pointer of the row's first entry with the value; false when none has it.
bool FindKeyedEntry(const SKeyedRow &row, uint32_t n, const void **ppv);
