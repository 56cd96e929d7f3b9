#include "ne/converse/conversestate.h"

CConverseState g_conversestate;
