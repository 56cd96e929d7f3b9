#pragma once

// The program reaches the console maker's PC SDK only through this layer, bound at run time
// by a loader. Any thread.

// True once the loader has bound the SDK.
bool FTbPcLoaded();
