// Conversation natives: stopping the conversations of a template. Waiting for one to end is with
// the other waits.

#include "ne/converse/conversation.h"
#include "ne/natives/nativebodies.h"

void NativeStopAllCnv(const CGlobalNativeCtx *, uint64_t oidconversation, bool fincluderemote)
{
    StopConversationsOfTemplate(oidconversation, fincluderemote);
}
