#!/usr/bin/env python3
"""Checks the include graph of the sources folder by folder.

A file's subject is its name without the extension (stock_file.h and
stock_file.cpp are one subject, stock_file). Within each folder the subjects
must include one another without a cycle, and state/ must include nothing
of data/, chart/ or main/. Prints each cycle or forbidden include and exits
with 1 when it finds any. Arguments: the source folder (this script's
parent by default), then the folders to check (all source folders by
default); the tests run it on the folders that hold no cycle.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_FOLDERS = ["platform/runtime", "platform/gui", "platform/testing", "state", "data",
                  "chart", "main", "installer", "bench", "fuzz"]
# What a folder may not include, by the folder it names.
FORBIDDEN = {"state": ("data/", "chart/", "main/", "installer/", "platform/gui/")}


def subject(path):
    return os.path.splitext(os.path.basename(path))[0]


def folder_graph(root, folder):
    """The subjects of `folder` and, for each, the subjects of the same
    folder that its files include; with every include that FORBIDDEN bars."""
    graph = {}
    barred = []
    here = os.path.join(root, folder)
    if not os.path.isdir(here):
        return graph, barred
    for name in sorted(os.listdir(here)):
        if not name.endswith((".h", ".cpp")):
            continue
        with open(os.path.join(here, name), encoding="utf-8", errors="replace") as source:
            text = source.read()
        node = graph.setdefault(subject(name), set())
        for included in INCLUDE.findall(text):
            if included.startswith(FORBIDDEN.get(folder, ("\0",))):
                barred.append(f"{folder}/{name} includes {included}")
            if os.path.dirname(included) == folder and subject(included) != subject(name):
                node.add(subject(included))
    return graph, barred


def cycles(graph):
    """One cycle through each strongly connected set of subjects that holds
    more than one (Tarjan's algorithm, each cycle found by a walk inside)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def connect(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in graph:
                continue
            if nxt not in index:
                connect(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            members = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                members.append(top)
                if top == node:
                    break
            if len(members) > 1:
                found.append(walk(graph, set(members), node))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            connect(node)
    return found


def walk(graph, members, start):
    path, seen = [start], {start}
    while True:
        for nxt in sorted(graph[path[-1]]):
            if nxt == start:
                return path + [start]
            if nxt in members and nxt not in seen:
                path.append(nxt)
                seen.add(nxt)
                break
        else:
            # A dead end inside the set: step back and try another way.
            seen.add(path.pop())
            if not path:
                return [start, "...", start]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    folders = sys.argv[2:] or SOURCE_FOLDERS
    faults = []
    for folder in folders:
        graph, barred = folder_graph(root, folder)
        faults += barred
        faults += [f"{folder}: " + " -> ".join(cycle) for cycle in cycles(graph)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
