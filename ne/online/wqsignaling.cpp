#include "ne/online/wqsignaling.h"

void StartSignaling(int32_t idUser)
{
    (void)idUser;
    // Listening needs the Steam networking-sockets library, which is absent on this host.
}

void StopSignaling()
{
    // Nothing listens (see StartSignaling).
}
