#pragma once

class CLo;

// Sets the replication kind of a newly spawned object whose spawn data asks
// for replication (-1 not replicated, 0 a member of a loaded pack's static
// group, 1 a spawned group's anchor (member 0), 2 another member of a spawned
// group; the spawn data may also give 3). Run once, after the owner, the member
// index and the kind from the spawn data are set. A member of a static group
// whose data asks for a spawned kind is destroyed one game second later.
void DecideReplicationKind(CLo *plo);
