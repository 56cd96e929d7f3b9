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
