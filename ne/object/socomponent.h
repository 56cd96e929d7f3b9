#pragma once

class CSo;
struct SSpawnArgs;

// A component that a solid object's definition may name (traversal, systemic binding, path
// obstacle, group membership, breakable, particle emitters, texture sets): bound to its object
// at spawn, told when the object joins and leaves the world, released at despawn, then freed by
// the object. Each owner's class derives from it. Main thread.
class CSoComponent
{
public:
    CSoComponent() = default;
    virtual ~CSoComponent() = default;
    CSoComponent(const CSoComponent &) = delete;
    CSoComponent &operator=(const CSoComponent &) = delete;

    virtual void Init(CSo *pso, const SSpawnArgs *pargs)
    {
        (void)pargs;
        m_pso = pso;
    }
    // The object joined or left the world.
    virtual void Present() { m_fPresent = true; }
    virtual void Gone() { m_fPresent = false; }
    // Lets go of everything it holds for the object; it is freed after.
    virtual void Release()
    {
        m_fPresent = false;
        m_pso = nullptr;
    }

    CSo *m_pso = nullptr; // the object it serves; null once released
    bool m_fPresent = false;
};

// A component made from a definition of type TDef, which it keeps.
template <class TDef> class CSoComponentOf : public CSoComponent
{
public:
    explicit CSoComponentOf(const TDef *pdef) : m_pdef(pdef) {}

    const TDef *m_pdef = nullptr;
};
