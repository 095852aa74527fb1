#!/usr/bin/env python3
"""The least cost of a backward route search, by networkx's Dijkstra.

Reads a network as the route tests export it, one record a line:
    node NAME COST MARKED BESTPATHWEIGHT   (MARKED 0 or 1)
    link START END DISTANCE               (a link the pawn may use)
    end NAME KEY                          (the search's end node and its starting cost)
The search runs back from the end node along the links into each node; taking a link from
START costs its DISTANCE plus START's cost, plus START's BESTPATHWEIGHT when START is marked.
Prints the least cost at which a marked node is reached, or "none".
"""
import sys

import networkx


def main(path):
    graph = networkx.DiGraph()
    cost, marked, best = {}, {}, {}
    end, key = None, 0
    links = []
    with open(path) as records:
        for line in records:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "node":
                name = fields[1]
                cost[name], marked[name], best[name] = int(fields[2]), fields[3] == "1", int(fields[4])
                graph.add_node(name)
            elif fields[0] == "link":
                links.append((fields[1], fields[2], int(fields[3])))
            elif fields[0] == "end":
                end, key = fields[1], int(fields[2])
    for start, finish, distance in links:
        weight = distance + cost[start] + (best[start] if marked[start] else 0)
        if weight < 0:
            sys.exit("a negative cost: Dijkstra does not apply")
        # Backward: the search goes from a link's end to its start.
        if not graph.has_edge(finish, start) or graph[finish][start]["weight"] > weight:
            graph.add_edge(finish, start, weight=weight)
    lengths = networkx.single_source_dijkstra_path_length(graph, end, weight="weight")
    found = [key + length for name, length in lengths.items() if marked[name]]
    print(min(found) if found else "none")


if __name__ == "__main__":
    main(sys.argv[1])
