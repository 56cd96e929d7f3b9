#include "ne/scene/clothsystem.h"

void CClothSystem::Init()
{
    // No cloth technique is loaded yet, so there is nothing to resolve.
}
