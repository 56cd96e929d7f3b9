#include "ne/story/rostercomponent.h"

#include "ne/script/statelistener.h"

int RosterComponentReleaseMode(const CLo *)
{
    return 0;
}

const SRosterModValues *RosterComponentModValues(const CLo *, const CRoster *)
{
    return nullptr;
}

void RosterComponentOnFlagsChanged(CLo *, CRoster *) {}

void RosterComponentOnMembersChanged(CLo *, CRoster *) {}

CStateListener g_listenerStory;
