#include "ne/converse/selectionprompt.h"

void CSelectionPrompt::Init()
{
    // No prompt can be shown until interactables exist, so no record is pooled yet.
}
