#include "ne/object/lo.h"
#include "ne/object/lolist.h"
#include "ne/world/lochildlist.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Notes its own end, so a test sees which release deleted it.
class CNoteLo final : public CLo
{
public:
    explicit CNoteLo(bool *pfDead) : m_pfDead(pfDead) {}
    ~CNoteLo() override { *m_pfDead = true; }
    bool *m_pfDead;
};

std::vector<CLo *> Order(const SLoList &list)
{
    std::vector<CLo *> aplo;
    for (CLo *plo = list.m_ploFirst; plo; plo = LoSiblings::PNext(plo))
        aplo.push_back(plo);
    return aplo;
}

// Four heap objects, none counted yet.
struct SChildListFixture : ::testing::Test
{
    SChildListFixture()
    {
        for (int i = 0; i < 4; ++i)
            aplo[i] = new CNoteLo(&afDead[i]);
    }
    ~SChildListFixture() override
    {
        while (list.m_ploFirst)
            CLoChildList::Remove(&list, list.m_ploFirst);
    }

    SLoList list;
    bool afDead[4] = {};
    CLo *aplo[4] = {};
};

using LoChildList = SChildListFixture;

} // namespace

TEST_F(LoChildList, LinkingCountsEachElementOnceInItsPlace)
{
    CLoChildList::Append(&list, aplo[0]);
    CLoChildList::Append(&list, aplo[2]);
    CLoChildList::InsertAfter(&list, aplo[1], aplo[0]);
    CLoChildList::InsertAfter(&list, aplo[3], nullptr); // at the head
    EXPECT_EQ(Order(list), (std::vector<CLo *>{aplo[3], aplo[0], aplo[1], aplo[2]}));
    EXPECT_EQ(list.m_ploLast, aplo[2]);
    EXPECT_EQ(aplo[2]->m_linkSibling.m_ploPrev, aplo[1]);
    for (CLo *plo : aplo)
        EXPECT_EQ(plo->refcount, 1);
}

TEST_F(LoChildList, RemoveReleasesTheListsReferenceAndUnlinkHandsItOver)
{
    for (CLo *plo : aplo)
        CLoChildList::Append(&list, plo);
    CLoChildList::Remove(&list, aplo[1]);
    EXPECT_TRUE(afDead[1]) << "the list held the last reference";

    CLoChildList::Unlink(&list, aplo[3]);
    EXPECT_FALSE(afDead[3]);
    EXPECT_EQ(aplo[3]->refcount, 1) << "the caller now holds it";
    EXPECT_EQ(list.m_ploLast, aplo[2]);
    EXPECT_EQ(Order(list), (std::vector<CLo *>{aplo[0], aplo[2]}));
    ReleaseCounted(aplo[3]);
    EXPECT_TRUE(afDead[3]);
}

TEST_F(LoChildList, RemovingTheElementUnderAWalkContinuesAfterIt)
{
    for (CLo *plo : aplo)
        CLoChildList::Append(&list, plo);
    std::vector<CLo *> aploSeen;
    LoSiblings::CIter iter(&list);
    while (CLo *plo = iter.PNext()) {
        aploSeen.push_back(plo);
        if (plo == aplo[1] || plo == aplo[3])
            CLoChildList::Remove(&list, plo);
    }
    EXPECT_EQ(aploSeen, (std::vector<CLo *>{aplo[0], aplo[1], aplo[2], aplo[3]}));
    EXPECT_EQ(Order(list), (std::vector<CLo *>{aplo[0], aplo[2]}));
    EXPECT_EQ(list.m_ploLast, aplo[2]);
}

TEST_F(LoChildList, ClearUnlinksEveryElementAndLeavesTheCounts)
{
    for (CLo *plo : aplo)
        CLoChildList::Append(&list, plo);
    CLoChildList::Clear(&list);
    EXPECT_EQ(list.m_ploFirst, nullptr);
    EXPECT_EQ(list.m_ploLast, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(afDead[i]);
        EXPECT_EQ(aplo[i]->refcount, 1);
        EXPECT_EQ(aplo[i]->m_linkSibling.m_ploNext, nullptr);
        EXPECT_EQ(aplo[i]->m_linkSibling.m_ploPrev, nullptr);
        ReleaseCounted(aplo[i]);
        EXPECT_TRUE(afDead[i]);
    }
}
