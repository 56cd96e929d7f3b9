#pragma once

// Instanced proxy sets of small models attached to objects. One global object; main
// thread.
class CProxySetRenderer
{
public:
    // Start-up phase 2.
    static void Init();
};
