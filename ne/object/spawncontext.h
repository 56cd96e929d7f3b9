#pragma once

struct CArena;

// What a spawn hands to the factory of the object it creates.
struct SSpawnContext
{
    CArena *m_parena = nullptr; // null: the default heap
};
