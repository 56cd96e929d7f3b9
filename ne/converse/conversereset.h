#pragma once

#include <cstdint>

// The conversation manager's reset when a world unloads; counts its calls until the manager
// keeps running conversations. Main thread.
void ConversationManagerReset();

extern int32_t g_cConversationManagerReset;
