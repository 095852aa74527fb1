// The effect element pool: the pieces of an effect are kept in one list per anchor, in use
// first and free after, and a piece given back is kept for the next taker instead of being
// destroyed, so that a steady effect stops allocating once its list is long enough.
#include "VoEffectClasses.h"
#include "Physics/Effects/VoPieceFetchAhead.h"

namespace
{
// Links Element in right after the anchor, as the first piece of the list.
void LinkFirst(UZETH_MultiMesh* Pool, UZETH_DllObject* Element)
{
    Element->Head = Pool;
    Element->Prev = Pool;
    Element->Next = Pool->Next;
    if (Pool->Next)
        Pool->Next->Prev = Element;
    else
        Pool->Tail = Element;
    Pool->Next = Element;
}

// Takes the last piece off the list; the anchor's Tail names the piece before it (the anchor
// itself when the list is left empty, until the next link resets it).
void UnlinkLast(UZETH_MultiMesh* Pool, UZETH_DllObject* Last)
{
    Last->Prev->Next = nullptr;
    Pool->Tail = Last->Prev;
}
}

UZETH_MultiMesh* UZETH_MultiMesh::AllocElement(UZETH_MultiMesh* Pool, UObject* Outer)
{
    check(Pool);
    UZETH_DllObject* Element = Pool->Tail;
    if (Element && Element->bFree)
        UnlinkLast(Pool, Element);
    else
        Element = static_cast<UZETH_DllObject*>(
            ConstructObject(UZETH_MultiMesh::StaticClass(), Outer, NAME_None, 0, nullptr, GError));
    Element->bFree = 0;
    LinkFirst(Pool, Element);
    return static_cast<UZETH_MultiMesh*>(Element);
}

void UZETH_MultiMesh::FreeElement(UZETH_MultiMesh* Element)
{
    Element->bFree = 1;
    if (!Element->Next)
        return;
    Element->Prev->Next = Element->Next;
    Element->Next->Prev = Element->Prev;
    UZETH_DllObject* Pool = Element->Head;
    Element->Prev = Pool->Tail;
    Element->Next = nullptr;
    Pool->Tail->Next = Element;
    Pool->Tail = Element;
}

void UZETH_MultiMesh::Destroy()
{
    ForgetPieceWalkOrder(this);
    Super::Destroy();
}
