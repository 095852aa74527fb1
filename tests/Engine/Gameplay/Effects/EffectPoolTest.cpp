// The effect element pool: pieces in use first, free ones after, the last freed reused first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureGameSupport.h"
#include "ObjectTestSupport.h"
#include "VoEffectClasses.h"

namespace
{
UZETH_MultiMesh* NewAnchor()
{
    return KeepForTest(static_cast<UZETH_MultiMesh*>(UObject::ConstructObject(
        UZETH_MultiMesh::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError)));
}

// The list from the anchor as names, a free piece marked with '*'; checks every link on the way.
std::string ListOf(UZETH_MultiMesh* Anchor, const std::vector<UZETH_MultiMesh*>& Names)
{
    std::string Text;
    UZETH_DllObject* Before = Anchor;
    for (UZETH_DllObject* Each = Anchor->Next; Each; Before = Each, Each = Each->Next)
    {
        EXPECT_EQ(Each->Prev, Before);
        EXPECT_EQ(Each->Head, Anchor);
        char Name = '?';
        for (size_t i = 0; i < Names.size(); i++)
            if (Names[i] == Each)
                Name = static_cast<char>('A' + i);
        Text += Name;
        if (Each->bFree)
            Text += '*';
    }
    EXPECT_EQ(Anchor->Tail, Before) << "the tail is the last piece";
    return Text;
}
}

FRESH_ENGINE_TEST(EffectPool, TheFirstPieceIsNewAndBothEndsOfTheList)
{
    UZETH_MultiMesh* Anchor = NewAnchor();
    UZETH_MultiMesh* A = UZETH_MultiMesh::AllocElement(Anchor, Anchor);
    ASSERT_NE(A, nullptr);
    EXPECT_NE(A, Anchor);
    EXPECT_EQ(A->GetOuter(), Anchor);
    EXPECT_EQ(Anchor->Next, A);
    EXPECT_EQ(Anchor->Tail, A);
    EXPECT_EQ(A->Prev, Anchor);
    EXPECT_EQ(A->Head, Anchor);
    EXPECT_EQ(A->Next, nullptr);
    EXPECT_FALSE(A->bFree);
}

// Reuse is last in, first out; a reused piece keeps its values; only an empty free part makes
// a new piece.
FRESH_ENGINE_TEST(EffectPool, FreedPiecesMoveToTheEndAndAreReusedLastFirst)
{
    UZETH_MultiMesh* Anchor = NewAnchor();
    std::vector<UZETH_MultiMesh*> P;
    for (int32_t i = 0; i < 3; i++)
        P.push_back(UZETH_MultiMesh::AllocElement(Anchor, Anchor));
    EXPECT_EQ(ListOf(Anchor, P), "CBA");

    P[1]->Phase = 7.0f;
    UZETH_MultiMesh::FreeElement(P[1]);
    EXPECT_EQ(ListOf(Anchor, P), "CAB*");
    UZETH_MultiMesh::FreeElement(P[1]);
    EXPECT_EQ(ListOf(Anchor, P), "CAB*") << "freeing a free last piece changes nothing";

    EXPECT_EQ(UZETH_MultiMesh::AllocElement(Anchor, Anchor), P[1]);
    EXPECT_EQ(P[1]->Phase, 7.0f) << "a reused piece keeps its values";
    EXPECT_EQ(ListOf(Anchor, P), "BCA");
    P.push_back(UZETH_MultiMesh::AllocElement(Anchor, Anchor));
    EXPECT_EQ(ListOf(Anchor, P), "DBCA");

    UZETH_MultiMesh::FreeElement(P[0]);
    EXPECT_EQ(ListOf(Anchor, P), "DBCA*") << "the last piece is only marked";
    for (int32_t i : {3, 2, 1})
        UZETH_MultiMesh::FreeElement(P[i]);
    EXPECT_EQ(ListOf(Anchor, P), "A*D*C*B*") << "in the order they were freed";
    EXPECT_EQ(UZETH_MultiMesh::AllocElement(Anchor, Anchor), P[1]);
    EXPECT_EQ(UZETH_MultiMesh::AllocElement(Anchor, Anchor), P[2]);
    EXPECT_EQ(ListOf(Anchor, P), "CBA*D*");
}

// The anchor names itself as Tail while its only piece is taken off the list, and the link
// that follows resets it.
FRESH_ENGINE_TEST(EffectPool, AnOnlyPieceIsReused)
{
    UZETH_MultiMesh* Anchor = NewAnchor();
    UZETH_MultiMesh* A = UZETH_MultiMesh::AllocElement(Anchor, Anchor);
    UZETH_MultiMesh::FreeElement(A);
    EXPECT_EQ(ListOf(Anchor, {A}), "A*");
    EXPECT_EQ(UZETH_MultiMesh::AllocElement(Anchor, Anchor), A);
    EXPECT_EQ(ListOf(Anchor, {A}), "A");
}
