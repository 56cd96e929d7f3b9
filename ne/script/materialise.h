#pragma once

#include "ne/script/splicetype.h"

class CSpliceEnv;

// Game-time codes a constant image stores in place of a time.
enum : int32_t
{
    kSysTimeCodeGameNow,     // the game clock's current time
    kSysTimeCodeNever,       // the never-set time stamp
    kSysTimeCodeMin,         // the earliest time
    kSysTimeCodeMax,         // the latest time
    kSysTimeCodeUnslowedNow, // the second tick clock's current time
    kSysTimeCodeFrameNow,    // the third tick clock's current time
};

// The time a game-time code stands for; the never-set stamp for an unknown code.
int32_t SysTimeFromCode(int32_t code);

// Turns a value of a kind that needs it, copied from a constant image, into a live value in
// place: a time code becomes its time; a Proc closes over penv (not counted); a constant
// struct or list descriptor becomes a new struct or list over the constant (retained); a
// string becomes a new empty string held by the slot alone. Other kinds are left alone.
// Main thread.
void MaterialiseValue(void *pv, vark vk, CSpliceEnv *penv);
