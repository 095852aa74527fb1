// What a path build leaves in a level, for maps that tests and fixture tools write: a node's
// link lists empty, and a reach link added to the level's ReachLinks and listed in the Paths
// (or PrunedPaths) of its start and the upstreamPaths of its end.
#pragma once

#include "VoLevel.h"
#include "VoNavigationClasses.h"

// Index joins the list at its first free entry; a full list keeps its 16.
inline void AppendLinkIndex(int32_t (&List)[16], int32_t Index)
{
    for (int32_t& Entry : List)
    {
        if (Entry == -1)
        {
            Entry = Index;
            return;
        }
    }
}

// Every list of the node ends at once: a node of no link.
inline void ClearLinkLists(ANavigationPoint& Node)
{
    for (int32_t i = 0; i < 16; i++)
        Node.Paths[i] = Node.upstreamPaths[i] = Node.PrunedPaths[i] = -1;
}

// Adds Link to the level and to the lists of its two ends; its index.
inline int32_t AddReachLink(ULevel& Level, const FReachLink& Link)
{
    auto* Start = static_cast<ANavigationPoint*>(Link.Start);
    const int32_t Index = Level.ReachLinks.AddItem(Link);
    AppendLinkIndex(Link.bPruned ? Start->PrunedPaths : Start->Paths, Index);
    if (auto* End = Cast<ANavigationPoint>(Link.End))
        AppendLinkIndex(End->upstreamPaths, Index);
    return Index;
}
