#include "ne/scene/scenetechniques.h"

void InitSceneTechniquesAtStartup()
{
    // The references resolve against the shader pack, which is not loaded yet.
}
