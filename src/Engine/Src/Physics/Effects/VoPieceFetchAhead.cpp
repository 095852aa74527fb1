#include "VoPieceFetchAhead.h"

#include <algorithm>
#include <unordered_map>

namespace
{
using FKeptOrders = std::unordered_map<const UZETH_DllObject*, FPieceWalkOrder>;

// The orders by pool. A node map: an order stays where it is while walks of other pools add
// theirs. Never destroyed: pools may still be destroyed as the program ends.
FKeptOrders& KeptOrders()
{
    static FKeptOrders* const Orders = new FKeptOrders;
    return *Orders;
}

FPieceWalkOrder* BeginWalk(const UZETH_DllObject& Pool)
{
    FPieceWalkOrder& Order = KeptOrders()[&Pool];
    if (Order.bWalking)
        return nullptr;
    Order.bWalking = true;
    return &Order;
}
}

FPieceFetchAhead::FPieceFetchAhead(const UZETH_DllObject& InPool) : Pool(&InPool), Order(BeginWalk(InPool)) {}

FPieceFetchAhead::~FPieceFetchAhead()
{
    if (!Order)
        return;
    if (Order->bForgotten)
    {
        KeptOrders().erase(Pool);
        return;
    }
    KeepTakenFirst();
    Order->Last.swap(Order->Current);
    Order->Current.clear();
    Order->bWalking = false;
}

// Pieces given back since the last walk have left the list, so the piece is often a little
// further on; after new pieces in front that the last order had further on, it is a little back.
void FPieceFetchAhead::Resync(const UZETH_DllObject* Piece)
{
    const std::vector<const UZETH_DllObject*>& Last = Order->Last;
    if (Guess < Last.size() && Last[Guess] == Piece)
    {
        Cursor = Guess + 1;
        Guess = NOWHERE;
        return;
    }
    Guess = NOWHERE;
    const size_t End = std::min(Last.size(), Cursor + 1 + RESYNC_WINDOW);
    for (size_t At = Cursor + 1; At < End; At++)
        if (Last[At] == Piece)
        {
            Guess = At + 1;
            return;
        }
    const size_t Start = Cursor > RESYNC_WINDOW ? Cursor - RESYNC_WINDOW : 0;
    for (size_t At = std::min(Cursor, Last.size()); At-- > Start;)
        if (Last[At] == Piece)
        {
            Guess = At + 1;
            return;
        }
}

// They stand between the anchor and the first piece kept; they were written in this walk, and
// reading their links costs little. With no piece kept, the free pieces end them.
void FPieceFetchAhead::KeepTakenFirst()
{
    std::vector<const UZETH_DllObject*>& Taken = Order->Taken;
    Taken.clear();
    for (const UZETH_DllObject* Piece = Pool->Next; Piece && Piece != FirstKept && !Piece->bFree; Piece = Piece->Next)
        Taken.push_back(Piece);
    Order->Current.insert(Order->Current.begin(), Taken.begin(), Taken.end());
}

void ForgetPieceWalkOrder(const UZETH_DllObject* Pool)
{
    const auto Found = KeptOrders().find(Pool);
    if (Found == KeptOrders().end())
        return;
    // A walk under way holds the order: it drops it when it ends.
    if (Found->second.bWalking)
        Found->second.bForgotten = true;
    else
        KeptOrders().erase(Found);
}

size_t KeptPieceWalkOrders()
{
    return KeptOrders().size();
}
