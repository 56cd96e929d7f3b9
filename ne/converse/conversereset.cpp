#include "ne/converse/conversereset.h"

int32_t g_cConversationManagerReset = 0;

void ConversationManagerReset()
{
    ++g_cConversationManagerReset;
}
