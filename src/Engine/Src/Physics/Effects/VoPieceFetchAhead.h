// Fetching an effect's pieces before the walk reaches them.
//
// A walk over a pool follows Next, so it can ask memory for a piece only once it stands on the
// piece before it. Pieces reused out of order lie scattered, and every step would wait for
// memory on its own. Between two walks a pool's list changes little (new pieces go first, pieces
// given back leave for the free end), so the order of the last walk names the pieces still to
// come: it is kept beside the pool and the pieces are fetched a few steps ahead. The kept order
// is only a guess. A piece it names that has since moved, or been destroyed, costs a fetch in
// vain; its memory is never read, and no result depends on it.
#pragma once

#include <vector>

#include "VoEffectClasses.h"

// A pool's kept walk order.
struct FPieceWalkOrder
{
    std::vector<const UZETH_DllObject*> Last;    // the pieces of the last finished walk
    std::vector<const UZETH_DllObject*> Current; // this walk's, so far; capacity is kept
    std::vector<const UZETH_DllObject*> Taken;   // the pieces visits took, at the walk's end
    bool bWalking = false;
    bool bForgotten = false; // the pool was destroyed while a walk held the order
};

class FPieceFetchAhead
{
public:
    // How many pieces ahead the walk is fetched: enough to cover a miss to main memory with
    // the work of the steps between.
    static constexpr size_t DISTANCE = 8;
    // How far the walk looks through the last order, either way, for a piece that is not where
    // it was expected.
    static constexpr size_t RESYNC_WINDOW = 16;

    // A walk that starts at Pool; a walk of a pool already being walked keeps nothing.
    explicit FPieceFetchAhead(const UZETH_DllObject& Pool);
    ~FPieceFetchAhead();
    FPieceFetchAhead(const FPieceFetchAhead&) = delete;
    FPieceFetchAhead& operator=(const FPieceFetchAhead&) = delete;

    // The walk stands on Piece: notes it, finds it in the last order and fetches ahead.
    void Visit(const UZETH_DllObject* Piece)
    {
        if (!Order)
            return;
        Order->Current.push_back(Piece);
        const std::vector<const UZETH_DllObject*>& Last = Order->Last;
        if (Cursor < Last.size() && Last[Cursor] == Piece)
        {
            Cursor++;
            Guess = NOWHERE;
        }
        else
            Resync(Piece);
        // The piece expected next is Last[Next]: the one DISTANCE steps on is fetched.
        const size_t Next = Guess != NOWHERE ? Guess : Cursor;
        Fetched = Next + DISTANCE - 1 < Last.size() ? Last[Next + DISTANCE - 1] : nullptr;
        if (Fetched)
            Fetch(Fetched);
    }

    // The visit kept Piece in use. The pieces that visits take (children) go in front of the
    // first piece kept, and the next walk meets them first.
    void Kept(const UZETH_DllObject* Piece)
    {
        if (!FirstKept)
            FirstKept = Piece;
    }

    // The piece the last visit fetched, if any.
    const UZETH_DllObject* LastFetched() const { return Fetched; }

private:
    // Each line a walk reads of a piece: its links and free flag, then its values; the object
    // header before them is not read.
    static void Fetch(const UZETH_DllObject* Piece)
    {
        const char* Bytes = reinterpret_cast<const char*>(Piece);
        for (size_t At = sizeof(UObject); At < sizeof(UZETH_MultiMesh); At += 64)
            __builtin_prefetch(Bytes + At);
        __builtin_prefetch(Bytes + sizeof(UZETH_MultiMesh) - 1);
    }

    // Finds a piece that is not where the cursor expected it. A piece the last order has near
    // is only a guess until the next piece follows it there too: a piece taken again since the
    // last walk is new in front, yet the last order has it where it was.
    void Resync(const UZETH_DllObject* Piece);

    // Puts the pieces that visits took in front of this walk's order.
    void KeepTakenFirst();

    static constexpr size_t NOWHERE = ~size_t(0);

    const UZETH_DllObject* Pool;
    FPieceWalkOrder* Order;
    size_t Cursor = 0;         // in the last order, where the walk was last seen to be
    size_t Guess = NOWHERE;    // where it may be, after one piece seen there
    const UZETH_DllObject* Fetched = nullptr;
    const UZETH_DllObject* FirstKept = nullptr;
};

// Drops the order kept for Pool; called as any piece or anchor is destroyed.
void ForgetPieceWalkOrder(const UZETH_DllObject* Pool);

// How many pools have an order kept.
size_t KeptPieceWalkOrders();
