#pragma once

#include <cstddef>
#include <cstdint>

class CExprContext;
struct SExprDialect;

// An enum literal of a program in loaded data, patched after loading.
struct SExprEnumFixup
{
    uint64_t hash;     // HashName of "TAG_Value"
    int32_t ibLiteral; // byte offset of the int32 literal in the program
    uint8_t bDefault;  // the value written for an unknown hash, plus one
    uint8_t abPad[3];
};
static_assert(sizeof(SExprEnumFixup) == 16);

// States of a data program's verification, kept in the record's padding word (0 in data).
constexpr int32_t kexprcodeUnverified = 0;
constexpr int32_t kexprcodeValid = 1;
constexpr int32_t kexprcodeInvalid = 2;

// A compiled condition inside loaded data. The record lies in its owner's data image; only
// these fields are read.
struct SExprCode
{
    // Patches every enum literal, then forgets the fix-ups (the array belongs to the data); a
    // second call does nothing. The program is verified again before it next runs.
    void ResolveEnumFixups();
    // Checks the program against the dialect once: every code in the table, literals inside
    // the program, the stack never below 0 and exactly one value at the end. An invalid
    // program is logged and never runs.
    bool FVerify(const SExprDialect *pdialect);

    uint8_t *pbProgram;
    int32_t cbProgram;
    int32_t state; // padding in the data format: kexprcode*, 0 there
    SExprEnumFixup *afixup;
    int32_t cfixup;
    int32_t nPad;
};
static_assert(sizeof(SExprCode) == 32);
static_assert(offsetof(SExprCode, cbProgram) == 8);
static_assert(offsetof(SExprCode, afixup) == 16);
static_assert(offsetof(SExprCode, cfixup) == 24);

// True when the program checks out for the dialect (an empty program does).
bool FVerifyExprProgram(const SExprDialect *pdialect, const uint8_t *pb, int32_t cb);

// Runs a data program with the context: an empty program is true without running; a program
// that fails verification (done here once when not done yet) is false.
bool FRunExprCode(CExprContext *pctx, SExprCode *pcode);
