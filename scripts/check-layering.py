#!/usr/bin/env python3
"""The layering of the project, checked: no cycle between libraries, no cycle
between files in the include graph, and no file that includes a header of a
library its own library does not link (directly or through others).

    scripts/check-layering.py [BUILD_DIR]

BUILD_DIR (default: build) holds link_graph.txt, which CMake writes at
configure time: one line per library, "library: folders... | linked...".
Without it, only the include graph of the files is checked. Exit status 0
when everything holds, 1 with one line per fault otherwise.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_FOLDERS = ["app", "common", "platform", "tools", "tests", "bench", "fuzz"]
# Folders the compiler searches for "..." includes besides the including
# file's own folder: the root for every target, tests/ for the tests and
# benchmarks.
INCLUDE_ROOTS = [ROOT, os.path.join(ROOT, "tests")]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def project_files():
    for folder in SOURCE_FOLDERS:
        for base, dirs, files in os.walk(os.path.join(ROOT, folder)):
            dirs[:] = [d for d in dirs if d not in ("corpus", "data")]
            for name in files:
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(base, name), ROOT)


def resolve(including, name, known):
    for base in [os.path.join(ROOT, os.path.dirname(including))] + INCLUDE_ROOTS:
        candidate = os.path.relpath(os.path.normpath(os.path.join(base, name)), ROOT)
        if candidate in known:
            return candidate
    return None  # a system or generated header


def include_graph():
    files = sorted(project_files())
    known = set(files)
    graph = {}
    for f in files:
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as text:
            names = INCLUDE.findall(text.read())
        graph[f] = sorted({r for r in (resolve(f, n, known) for n in names) if r is not None})
    return graph


def find_cycle(graph):
    """One cycle of the directed graph as a list of nodes, or None."""
    WHITE, GREY, BLACK = 0, 1, 2
    colour = {node: WHITE for node in graph}
    for start in graph:
        if colour[start] != WHITE:
            continue
        path, stack = [start], [iter(graph[start])]
        colour[start] = GREY
        while stack:
            child = next(stack[-1], None)
            if child is None:
                colour[path.pop()] = BLACK
                stack.pop()
            elif colour.get(child, BLACK) == GREY:
                return path[path.index(child):] + [child]
            elif colour.get(child) == WHITE:
                colour[child] = GREY
                path.append(child)
                stack.append(iter(graph[child]))
    return None


def read_link_graph(build_dir):
    path = os.path.join(build_dir, "link_graph.txt")
    if not os.path.exists(path):
        return None, None
    links, folders = {}, {}
    with open(path, encoding="utf-8") as text:
        for line in text:
            if ":" not in line:
                continue
            library, rest = line.split(":", 1)
            own, linked = rest.split("|", 1)
            links[library.strip()] = linked.split()
            for folder in own.split():
                folders[folder] = library.strip()
    return links, folders


def reachable(links, library):
    seen, todo = set(), [library]
    while todo:
        for linked in links.get(todo.pop(), []):
            if linked not in seen:
                seen.add(linked)
                todo.append(linked)
    return seen


def main():
    build_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    faults = []

    graph = include_graph()
    cycle = find_cycle(graph)
    if cycle:
        faults.append("include cycle: " + " -> ".join(cycle))

    links, folders = read_link_graph(build_dir)
    if links is None:
        print(f"note: no {build_dir}/link_graph.txt (configure first); libraries not checked")
    else:
        cycle = find_cycle(links)
        if cycle:
            faults.append("library cycle: " + " -> ".join(cycle))
        for f, included in graph.items():
            library = folders.get(os.path.dirname(f))
            if library is None or f.startswith("tests/"):  # test helpers see everything
                continue
            allowed = reachable(links, library) | {library}
            for header in included:
                owner = folders.get(os.path.dirname(header))
                if owner is not None and owner not in allowed:
                    faults.append(f"{f} ({library}) includes {header} of {owner}, which {library} does not link")

    for fault in faults:
        print(fault)
    libraries = "" if links is None else f", {len(links)} libraries"
    print(f"{len(graph)} files{libraries}: " + ("layering holds" if not faults else f"{len(faults)} faults"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
