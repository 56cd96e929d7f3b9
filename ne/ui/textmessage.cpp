#include "ne/ui/textmessage.h"

CTextMessage *ShowTransientTextMessage(int32_t, uint64_t, CDict *, int32_t)
{
    return nullptr;
}
