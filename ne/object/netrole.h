#pragma once

// Network roles of objects: -1 not replicated and attached to a parent; 0 not replicated and
// unattached; 1 replicated, owned by another machine; 2 replicated, owned here; 3 the hero,
// owned by another machine; 4 the hero, owned here.
constexpr int knetroleMin = -1;
constexpr int knetroleMax = 4;

// Whether an object of that role acts with authority; false outside -1..4.
bool FNetRoleHasAuthority(int role);
// Whether an actor of one role may affect a target of another; false outside -1..4. Callers
// pass the role of the actor's replicated root and the role of the target.
bool FNetRoleAllows(int roleActor, int roleTarget);
