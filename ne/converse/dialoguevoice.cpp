#include "ne/converse/dialoguevoice.h"

constinit CDialogueVoiceTable g_dialoguevoicetable;
