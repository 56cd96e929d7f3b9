#pragma once

// The CPU side of the GPU cloth simulation. One global object; main thread.
class CClothSystem
{
public:
    // Start-up phase 2.
    static void Init();
};
