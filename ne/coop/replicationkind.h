#pragma once

class CLo;

// Sets the replication kind of a newly spawned object whose spawn data asks
// for replication (-1 not replicated, 0 a member of a loaded pack's static
// group, 1 a group's anchor, 2 another member of a spawned group; the spawn
// data may also give 3). Run once, after the owner and the kind from the
// spawn data are set. So far the groups the world builds are the static
// groups of packs; the kinds of other objects stand as their data gives them.
void DecideReplicationKind(CLo *plo);
