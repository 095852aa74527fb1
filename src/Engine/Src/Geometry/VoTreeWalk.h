// Tree walks without recursion. A loaded model's tree is outside input: a chain of a million
// nodes is as valid as a balanced tree, and a walk that recursed once a level would run the
// machine stack out on it. A walk instead follows one branch down at a time and keeps the
// branches it must take afterwards on a stack of its own, which holds a few dozen entries in
// place and spills to the heap only for trees that deep.
#pragma once

#include <cstring>
#include <type_traits>

#include "VoTemplate.h"

template<class T> class TWalkStack
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void Push(const T& Item)
    {
        if (Num < INLINE)
            std::memcpy(Inline + Num * sizeof(T), &Item, sizeof(T));
        else if (Num - INLINE < Spilled.Num())
            Spilled(Num - INLINE) = Item;
        else
            Spilled.AddItem(Item);
        Num++;
    }

    // The branch pushed last, taken off; false when none is left.
    bool Pop(T& Item)
    {
        if (Num == 0)
            return false;
        Num--;
        if (Num < INLINE)
            std::memcpy(&Item, Inline + Num * sizeof(T), sizeof(T));
        else
            Item = Spilled(Num - INLINE); // kept: a removal could shrink the array every few pops
        return true;
    }

private:
    static constexpr int32_t INLINE = 48;
    // Raw room: the entries are written before they are read, so none is built in advance.
    alignas(T) unsigned char Inline[INLINE * sizeof(T)];
    // The entries past the inline ones; its length is the deepest the walk has been.
    TArray<T> Spilled;
    int32_t Num = 0;
};

// Runs Descend(Branch, Later) on the first branch, then on each branch it left for later,
// the last pushed first. Where a recursive walk would recurse into one side of a node and
// then go on to the other, Descend goes on into the first and pushes the second: the tree is
// visited in the recursive order. Descend returns false to end the whole walk, and then so
// does WalkTree.
template<class TBranch, class TDescend> bool WalkTree(TBranch Branch, TDescend&& Descend)
{
    TWalkStack<TBranch> Later;
    do
    {
        if (!Descend(Branch, Later))
            return false;
    } while (Later.Pop(Branch));
    return true;
}
