#include "ne/sound/contacteffects.h"

void UpdateContactEffects()
{
    // No physical contact is reported to the sound layer yet.
}

void ContactEffectsClear()
{
    // The table stays empty until contacts are reported to the sound layer.
}
