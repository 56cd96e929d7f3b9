#pragma once

#include "ne/script/splicetype.h"

struct SMemberFn;

// Moving a value between an accessor member of a native object and a script value, by value
// kind. The accessor thunks trade values in native form through a buffer (see SMemberFn).
// Main thread.

// Calls the getter on the object and stores its result into pvOut in the script's form of
// the kind: 1, 4, 8, 16 or 64 bytes; a null list becomes a new empty list (null when the pool
// is exhausted). Kinds a getter cannot give (0, 19 to 23, above 27) raise a script error of
// level 3, read nothing and answer false.
bool ReadMemberByVark(void *pvObject, const SMemberFn &mfnGet, vark vk, void *pvOut);

// Calls the setter on the object with the value at pvValue, converted by kind: a matrix as a
// copy whose w column is (0, 0, 0, 1), a list as its SListView ({null, 0}
// for no list). NULL, Method, COft and Proc raise a script error of level 3 and the setter is
// not called (false).
bool WriteMemberByVark(void *pvObject, const SMemberFn &mfnSet, vark vk, const void *pvValue);
