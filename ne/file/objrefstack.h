#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CLo;

// Walks a tree of world objects without recursion: a solid object heads a list
// of children and every object links to its next sibling. The caller keeps the
// walker on its stack; paths deeper than the inline room spill to the heap, so
// no tree is too deep to walk.
class CObjRefStack
{
public:
    static constexpr int s_cploInline = 64;

    // Parents before children; a null root gives an empty walk.
    void Init(CLo *ploRoot);
    CLo *PNext();

    // Children before parents; a null root gives an empty walk.
    void InitPostOrder(CLo *ploRoot);
    CLo *PNextPostOrder();

private:
    CLo *&At(int i) { return i < s_cploInline ? m_aplo[i] : m_aploDeep[size_t(i - s_cploInline)]; }
    CLo *PTop() { return At(m_cplo - 1); }
    void Push(CLo *plo);
    void Pop();
    // plo, then its first child, that child's first child and so on.
    void PushFirstDescendants(CLo *plo);

    CLo *m_aplo[s_cploInline] = {}; // the path from the root to the current object
    int32_t m_cplo = 0;
    std::vector<CLo *> m_aploDeep; // entries past the inline room
};
