#pragma once

#include <cstdint>

class CSo;
struct SAabb;
struct SPhysShape;
struct SVec4;
struct SXform;

// Accepts or rejects one shape of a set during a set query; a null callback accepts all.
struct SPhysShapeFilter
{
    bool (*pfn)(void *pvContext, const SPhysShape *pshape);
    void *pvContext;
};

// A solid object's body: its collision shapes. So far what the shapes and their exact tests
// read of it; the definition, subtree, root, collision levels and enable layers join it with the
// physics roots. Main thread.
class CPhysSet
{
public:
    // Union of the world boxes of the enabled shapes; the empty box when none is enabled.
    void GetBounds(SAabb &out) const;
    // Union of the enabled shapes' boxes in f's frame.
    void GetBoxUnderMatrix(const SXform &f, SAabb &out) const;
    // Nearest entry over the active shapes the filter accepts; fraction 2.0 when none. True when
    // the fraction is below 1.5. Outputs may be null.
    bool CastRay(const SVec4 &start, const SVec4 &end, const SPhysShapeFilter *pfilter, SVec4 *ppos,
                 SVec4 *pplane, const SPhysShape **ppshape, int32_t *pindex, float *pu) const;

    CSo *m_psoOwner = nullptr;
    SPhysShape *m_ashape = nullptr;
    int32_t m_cShape = 0;
    uint32_t m_grfResponse = 1; // ANDed with each shape's response flags by the pair pass
};
