#pragma once

#include <cstdint>

struct SBlackboardPredicateList;
struct SBlackboardTypeInfo;

// Turns the named reads of a compiled condition into reads of the variables of blackboard
// class cid, by member offset or slot record, where the variable's slot and type allow it;
// the others keep reading by name. Bound nodes carry the key-path flag, so binding twice
// changes nothing. Runs when the content holding the condition loads (the nodes are
// rewritten in place); main thread.
void BindBlackboardNames(const SBlackboardPredicateList *plist, int32_t cid);
// The same against a given set of variables.
void BindBlackboardNamesTo(const SBlackboardPredicateList *plist, const SBlackboardTypeInfo &typeinfo);
