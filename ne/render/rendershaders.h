#pragma once

// Start-up phase 2: the engine's global textures and the shader pack with the engine's effects.
// False ends start-up.
bool InitRenderShaders();
