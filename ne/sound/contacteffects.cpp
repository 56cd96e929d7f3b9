#include "ne/sound/contacteffects.h"

void UpdateContactEffects()
{
    // No physical contact is reported to the sound layer yet.
}
