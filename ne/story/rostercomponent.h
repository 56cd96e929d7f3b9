#pragma once

#include <cstdint>

class CStateListener;

class CLo;
class CRoster;
struct SRosterModValues;

// What a roster asks of the story component that owns it. Roster components are not built yet:
// until they are, a component releases its members at distance index 0, offers no modifier
// values and ignores the news. Main thread.

// The component's release mode: the distance index members are released with.
int RosterComponentReleaseMode(const CLo *ploComp);
// The component's modifier values when it lists the roster, else null.
const SRosterModValues *RosterComponentModValues(const CLo *ploComp, const CRoster *proster);
// The roster's replicated slot flags or members changed.
void RosterComponentOnFlagsChanged(CLo *ploComp, CRoster *proster);
void RosterComponentOnMembersChanged(CLo *ploComp, CRoster *proster);

// The global signal listener of the story components; built before main, reacting to no signal yet.
extern CStateListener g_listenerStory;
