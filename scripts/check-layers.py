#!/usr/bin/env python3
"""Checks that the folders of src/ include each other as layers.

  scripts/check-layers.py           fails (status 1) and lists what breaks the layers
  scripts/check-layers.py --order   also prints the folders, each after every folder it includes

The rules, from the quoted includes of every .h and .cpp below src/ and the components every .qml
file below src/ui uses (a QML type of the Kelvarin module is known by name across its folders: a
.qml file's name, or the C++ class a header declares with QML_ELEMENT or QML_NAMED_ELEMENT):
  1. No include cycle between folders: no two folders include each other, directly or round a loop.
     Each cycle is printed with the includes that close it.
  2. A library includes only from itself and the libraries it links (src/CMakeLists.txt and
     src/ui/CMakeLists.txt, followed through their link dependencies).
  3. The interface's rooms keep their order (docs/ARCHITECTURE.md, "Interface"): a folder below ui/
     includes, or uses components, only from its own room and the rooms before it.
  4. What differs between the operating systems stays in src/platform: no file outside it tests
     _WIN32 (it calls the platform layer instead).
"""

import collections
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SRC = os.path.join(ROOT, "src")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
WIN32 = re.compile(r"\b_WIN32\b")

# The interface's rooms from the bottom up; a folder belongs to the longest room that holds it.
ROOMS = [
    "ui/paint",
    "ui/image_cache",
    "ui/kit",
    "ui/app",
    "ui/player",
    "ui/widgets",
    "ui/cards",
    "ui/tasks",
    "ui/dialogs",
    "ui/shell",
    "ui/pages",
    "ui/startup",
]


def include_edges():
    """{from_folder: {to_folder: ["file -> include", ...]}} for includes that cross folders."""
    edges = collections.defaultdict(lambda: collections.defaultdict(list))
    folders = set()
    for folder, _, files in os.walk(SRC):
        here = os.path.relpath(folder, SRC)
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            folders.add(here)
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if os.path.isfile(os.path.join(SRC, target)):
                        there = os.path.dirname(os.path.normpath(target)) or "."
                    elif os.path.isfile(os.path.join(folder, target)):
                        there = os.path.relpath(os.path.dirname(os.path.join(folder, target)), SRC)
                    else:
                        continue  # generated or outside src/
                    if there != here:
                        edges[here][there].append(f"{os.path.join(here, name)} -> {target}")
    return edges, folders


# C++ types of the QML module: the class a QML_ELEMENT follows, or the name QML_NAMED_ELEMENT gives.
CLASS = re.compile(r"^\s*(?:class|struct)\s+(\w+)\b[^;]*$", re.M)
QML_NAME = re.compile(r"\bQML_(?:NAMED_ELEMENT\((\w+)\)|ELEMENT\b)")
# A component used in QML: an object declared of it ("Name {"), a member of it ("Name.member": a
# singleton, an attached property or an enumeration) or a property of its type.
QML_USE = re.compile(r"\b([A-Z]\w*)\s*(?:\{|\.)|\bproperty\s+(?:list\s*<\s*)?([A-Z]\w*)")
QML_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def qml_components():
    """{component name: folder} of the Kelvarin module's QML files and C++ types."""
    found = {}
    for folder, _, files in os.walk(os.path.join(SRC, "ui")):
        here = os.path.relpath(folder, SRC)
        for name in sorted(files):
            path = os.path.join(folder, name)
            if name.endswith(".qml"):
                found[name[: -len(".qml")]] = here
            elif name.endswith(".h"):
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in QML_NAME.finditer(text):
                    if m.group(1):
                        found[m.group(1)] = here
                        continue
                    classes = [c.group(1) for c in CLASS.finditer(text, 0, m.start())]
                    if classes:
                        found[classes[-1]] = here
    return found


def qml_edges(edges, folders):
    """Adds the component uses of every .qml file that cross folders to `edges`."""
    components = qml_components()
    for folder, _, files in os.walk(os.path.join(SRC, "ui")):
        here = os.path.relpath(folder, SRC)
        for name in sorted(files):
            if not name.endswith(".qml"):
                continue
            folders.add(here)
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = QML_NOISE.sub(" ", f.read())
            used = set()
            for m in QML_USE.finditer(text):
                component = m.group(1) or m.group(2)
                there = components.get(component)
                if there is not None and there != here and component not in used:
                    used.add(component)
                    edges[here][there].append(f"{os.path.join(here, name)} uses {component}")


def win32_tests():
    """The files outside src/platform that test _WIN32, as paths below src/."""
    found = []
    for folder, _, files in os.walk(SRC):
        here = os.path.relpath(folder, SRC)
        if here == "platform" or here.startswith("platform" + os.sep):
            continue
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                if any(WIN32.search(line) for line in f if line.lstrip().startswith("#")):
                    found.append(os.path.normpath(os.path.join(here, name)).replace(os.sep, "/"))
    return found


def cycles(edges, folders):
    """The strongly connected components with more than one folder (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(folders):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def shortest_loop(edges, component):
    """The folders of one shortest loop inside a cycle, the first repeated at the end."""
    members, best = set(component), None
    for start in component:
        came_from, todo = {start: None}, collections.deque([start])
        while todo:
            node = todo.popleft()
            for child in sorted(edges.get(node, {})):
                if child not in members:
                    continue
                if child == start:
                    path = [node]
                    while came_from[path[-1]] is not None:
                        path.append(came_from[path[-1]])
                    loop = [start] + path[::-1][1:] + [start]
                    if best is None or len(loop) < len(best):
                        best = loop
                    todo.clear()
                    break
                if child not in came_from:
                    came_from[child] = node
                    todo.append(child)
    return best


def cmake_calls(path, command):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"#[^\n]*", "", f.read())
    return [m.group(1).split() for m in re.finditer(command + r"\(([^)]*)\)", text)]


def libraries():
    """({folder: library}, {library: set of linked libraries}) from the CMake files."""
    top = os.path.join(SRC, "CMakeLists.txt")
    variables = collections.defaultdict(list)
    for args in cmake_calls(top, r"\bset"):
        if args:
            variables[args[0]].extend(args[1:])
    folder_of, links = {}, {}
    for args in cmake_calls(top, r"\bkelvarin_library"):
        name, section = args[0], None
        links[name] = set()
        for arg in args[1:]:
            if arg in ("MODULES", "SOURCES", "DEPS"):
                section = arg
            elif section == "MODULES":
                var = re.fullmatch(r"\$\{(\w+)\}", arg)
                for folder in variables[var.group(1)] if var else [arg]:
                    folder_of[folder] = name
            elif section == "DEPS" and arg.startswith("kelvarin_"):
                links[name].add(arg)
    # The interface library, and the program itself (src/main.cpp).
    folder_of["."] = "kelvarin"
    for path in (top, os.path.join(SRC, "ui", "CMakeLists.txt")):
        for args in cmake_calls(path, r"\btarget_link_libraries"):
            if args and args[0] in ("kelvarin", "kelvarin_ui"):
                links.setdefault(args[0], set()).update(a for a in args[1:] if a.startswith("kelvarin_"))
    return folder_of, links


def library_of(folder, folder_of):
    if folder == "ui" or folder.startswith("ui/"):
        return "kelvarin_ui"
    while folder:
        if folder in folder_of:
            return folder_of[folder]
        folder = os.path.dirname(folder)
    return None


def reachable(links, name):
    seen, todo = set(), [name]
    while todo:
        for dep in links.get(todo.pop(), ()):
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def room_of(folder):
    """The index of the interface room that holds the folder, or None outside the rooms."""
    best = None
    for i, room in enumerate(ROOMS):
        if folder == room or folder.startswith(room + "/"):
            if best is None or len(room) > len(ROOMS[best]):
                best = i
    return best


def order(edges, folders):
    """The folders so that each comes after every folder it includes (a cycle's members in any order)."""
    placed, out = set(), []

    def visit(folder, path):
        if folder in placed or folder in path:
            return
        path.add(folder)
        for dep in sorted(edges.get(folder, {})):
            visit(dep, path)
        path.discard(folder)
        placed.add(folder)
        out.append(folder)

    for folder in sorted(folders):
        visit(folder, set())
    return out


def main():
    edges, folders = include_edges()
    qml_edges(edges, folders)
    folder_of, links = libraries()
    problems = 0

    for component in cycles(edges, folders):
        problems += 1
        print("include cycle between folders: " + ", ".join(component))
        loop = shortest_loop(edges, component)
        print("  the shortest loop:")
        for a, b in zip(loop, loop[1:]):
            shown = edges[a][b]
            print(f"    {a} -> {b}: {shown[0]}" + (f" (and {len(shown) - 1} more)" if len(shown) > 1 else ""))

    for a in sorted(edges):
        lib_a = library_of(a, folder_of)
        if lib_a is None:
            problems += 1
            print(f"folder {a} belongs to no library of src/CMakeLists.txt")
            continue
        allowed = reachable(links, lib_a) | {lib_a}
        for b in sorted(edges[a]):
            lib_b = library_of(b, folder_of)
            if lib_b not in allowed:
                problems += 1
                print(f"{lib_a} includes from {lib_b or 'no library'}, which it does not link: {edges[a][b][0]}")

    for a in sorted(edges):
        room_a = room_of(a)
        if room_a is None:
            if a == "ui" or a.startswith("ui/"):
                problems += 1
                print(f"folder {a} is in no room of the interface (ROOMS in this script)")
            continue
        for b in sorted(edges[a]):
            room_b = room_of(b)
            if room_b is not None and room_b > room_a:
                problems += 1
                print(f"{a} includes from {b}, a room above it: {edges[a][b][0]}")

    for path in win32_tests():
        problems += 1
        print(f"{path} tests _WIN32 outside src/platform: call the platform layer (platform/Platform.h) instead")

    if "--order" in sys.argv[1:]:
        print("\n".join(order(edges, folders)))
    if problems:
        print(f"check-layers: {problems} problem(s); see docs/ARCHITECTURE.md (Layers)")
        return 1
    print(
        f"check-layers: {len(folders)} folders, no include cycle, every library includes only what it links,"
        " the interface's rooms in their order, no _WIN32 outside src/platform"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
