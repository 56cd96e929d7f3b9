#pragma once

// GPU occlusion queries for the visibility of bright things. One static object; main
// thread.
class COcclusionQueries
{
public:
    // Start-up phase 2.
    static void Init();
};
