#!/usr/bin/env python3
"""Checks the include structure of the code: the shipped modules, and their tests, benchmarks and
fuzz targets, which belong to the module they exercise (tests/platform/core -> platform/core,
fuzz targets by the table below) and follow its rules.

Fails, listing every finding as `file:line: what is wrong`, on
  - an include of a module that is not below the including one (the layer order below);
  - an include cycle between modules;
  - a library header (SDL, GL, EGL, Bullet, zlib, nlohmann, stb, tinyobjloader, CLI11,
    fmt, fast_float) in a file not
    allowed to hold it, or reaching another module through a header that holds it (directly or
    through headers of its own module);
  - a source directory that the layer table does not place.
The shared helpers of tests and benchmarks (tests/support, bench/common) may include anything;
what they include counts as included by each file that includes them.
Usage: scripts/check_layers.py [ROOT]   (default: the repository this script is in)
"""
import fnmatch
import os
import re
import sys

# The layers, lowest first. Within a game layer, modules may include each other as long as no
# cycle forms; the engine's modules are ranked among themselves, and a module may include only
# lower-ranked ones (equal rank means independent).
GAME_LAYERS = ["core", ["audio", "haptics", "toolkit"], "ui", "economy", "gameplay", "app"]
PLATFORM_RANKS = [
    ["core"],
    ["prefs", "content", "geometry"],
    ["render", "physics", "audio", "haptics", "anim", "services"],
    ["graphics"],
    ["ui", "backend"],
]
# Directories whose subdirectories are modules of their own (core/savedata, ui/settings, ...).
SPLIT_LAYERS = {"core", "economy", "ui", "gameplay"}
SKIPPED_DIRS = {"build", "content", "docs", "scripts", "cmake", "packaging", ".git", ".ci"}
# Trees that mirror the source tree: a file there belongs to the module of its path below it.
MIRRORS = ("tests/", "bench/")
# Helpers shared by tests or benchmarks across modules (see above).
HELPERS = ("tests/support/", "bench/common/")
# Fuzz targets and the module each exercises.
FUZZ_TARGETS = {
    "fuzz/BucketDocumentFuzzer.cpp": "core/savedata",
    "fuzz/ContentFuzzer.cpp": "platform/content",
    "fuzz/PointerScriptFuzzer.cpp": "platform/core",
    "fuzz/PreferencesFuzzer.cpp": "platform/prefs",
}

# Library headers (patterns on the included name) and the files that may hold each (a module's
# tests and benchmarks with it: the patterns also match their paths below tests/ and bench/). A
# header among them may be included only inside its own module.
LIBRARIES = {
    # The game's end-to-end tests drive the real window through SDL's event queue.
    "SDL": (["SDL.h", "SDL_*.h", "SDL2/*"], ["platform/backend/*", "platform/audio/*", "platform/haptics/*",
                                             "tests/app/*"]),
    "GL": (["GL/*", "GLES/*", "GLES2/*", "GLES3/*", "KHR/*"], ["platform/render/*", "platform/backend/*"]),
    "EGL": (["EGL/*"], ["platform/render/*"]),
    "Bullet": (["bt*.h", "BulletCollision/*", "BulletDynamics/*", "BulletSoftBody/*", "LinearMath/*",
                "bullet/*"], ["platform/physics/*", "bench/gameplay/cleaning/CleaningBench.cpp"]),  # raw Bullet: the baseline
    "zlib": (["zlib.h", "zconf.h"], ["core/savedata/Compression.cpp"]),
    # Tests and benchmarks also write and read documents with it directly: an independent reader
    # of the files the game writes, beside the views of the content module.
    "nlohmann": (["nlohmann/*"], ["platform/content/*", "platform/prefs/*.cpp", "platform/core/ProjectSettings.cpp",
                                  "tests/*", "bench/*"]),
    "stb": (["stb_*.h", "stb/*"], ["platform/render/*", "platform/audio/*"]),
    "tinyobjloader": (["tiny_obj_loader.h"], ["platform/*/ObjLoader.cpp"]),
    "CLI11": (["CLI/*"], ["platform/backend/CommandLine.cpp"]),
    "fmt": (["fmt/*"], ["platform/core/NumberText.cpp"]),
    "fast_float": (["fast_float/*"], ["platform/core/NumberText.cpp"]),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def rank_table():
    """module name -> (rank tuple, group); includes need a lower rank or the same group."""
    table = {}
    for i, ranked in enumerate(PLATFORM_RANKS):
        for m in ranked:
            name = "platform/" + m
            table[name] = ((0, i), name)  # each engine module is its own group
    for i, layer in enumerate(GAME_LAYERS, start=1):
        for name in (layer if isinstance(layer, list) else [layer]):
            table[name] = ((i, 0), name)
    return table


def mirrored(path):
    """A path below tests/ or bench/ as the source path it mirrors."""
    for mirror in MIRRORS:
        if path.startswith(mirror):
            return path[len(mirror):]
    return path


def module_of(path, table):
    """The module of a repository-relative path, or None when the table does not place it."""
    if path.startswith(HELPERS):
        return "app"
    if path.startswith("fuzz/"):
        return FUZZ_TARGETS.get(path)
    parts = mirrored(path).split("/")
    top = parts[0]
    if top == "platform":
        return "platform/" + parts[1] if len(parts) > 2 else None
    if len(parts) > 2 and top in SPLIT_LAYERS:
        return top + "/" + parts[1]
    return top if top in table else None


def layer_of(module, table):
    if module in table:
        return table[module]
    top = module.split("/")[0]
    return (table[top][0], top) if top in table and top != "platform" else None


def scan(root):
    files = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIPPED_DIRS and not d.startswith(".")]
            continue
        for f in filenames:
            if f.endswith(SOURCE_SUFFIXES):
                files.append(os.path.join(rel, f).replace(os.sep, "/"))
    return sorted(files)


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, start=1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1), m.group(2)


def resolve(root, path, name):
    """A quoted include as a repository path (from the root first, then beside the file)."""
    for candidate in (name, os.path.normpath(os.path.join(os.path.dirname(path), name))):
        candidate = candidate.replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def expanded_includes(root, path):
    """(line, kind, name, repository path or None, helper it came through or None) of each
    include of `path`; a shared helper's own includes take the place of the helper."""
    seen = set()

    def walk(file, line_of, via):
        for line, kind, name in includes(root, file):
            target = resolve(root, file, name) if kind == '"' else None
            if target and target.startswith(HELPERS) and not path.startswith(HELPERS):
                if target not in seen:
                    seen.add(target)
                    yield from walk(target, line_of or line, via or target)
                continue
            yield line_of or line, kind, name, target, via

    yield from walk(path, None, None)


def allowed(path):
    """The libraries `path` may include itself."""
    return {library for library, (_, files) in LIBRARIES.items()
            if any(fnmatch.fnmatchcase(f, p) for p in files for f in (path, mirrored(path)))}


def library_of(name):
    for library, (patterns, _) in LIBRARIES.items():
        if any(fnmatch.fnmatchcase(name, p) for p in patterns):
            return library
    return None


def cycles(edges):
    """Strongly connected components with more than one module (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    m = stack.pop()
                    on_stack.discard(m)
                    component.append(m)
                    if m == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def check(root):
    table = rank_table()
    problems = []
    edges = {}      # module -> modules it includes
    evidence = {}   # (from, to) -> first "file:line"
    unplaced = set()
    quoted = {}     # file -> [(line, included file)]
    held = {}       # file -> libraries it includes itself
    modules = {}
    for path in scan(root):
        module = module_of(path, table)
        layer = layer_of(module, table) if module else None
        if layer is None:
            unplaced.add(path.rsplit("/", 1)[0])
            continue
        modules[path] = module
        helper = path.startswith(HELPERS)
        for line, kind, name, target, via in expanded_includes(root, path):
            where = f"{path}:{line}" + (f" (through {via})" if via else "")
            if target is None:
                library = library_of(name)
                if not library or helper:
                    continue
                if library in allowed(path):
                    held.setdefault(path, set()).add(library)
                else:
                    problems.append(f"{where}: includes {name}: {library} headers belong only in "
                                    + ", ".join(LIBRARIES[library][1]))
                continue  # a system header, or one not in the repository: not ours to place
            quoted.setdefault(path, []).append((line, target))
            other = module_of(target, table)
            other_layer = layer_of(other, table) if other else None
            if other is None or other_layer is None or other == module:
                continue
            edges.setdefault(module, set()).add(other)
            evidence.setdefault((module, other), where)
            (rank, group), (other_rank, other_group) = layer, other_layer
            if other_rank > rank:
                problems.append(f"{where}: includes {target}: {other} is a layer above {module}")
            elif other_rank == rank and other_group != group:
                problems.append(f"{where}: includes {target}: {other} and {module} are independent "
                                "(same rank in the layer order)")

    # What each header shows of the libraries, through its own module's headers only: the
    # crossing into another module is where a library leaks.
    exposed = {}

    def exposure(header, seen):
        if header in exposed:
            return exposed[header]
        found = set(held.get(header, ()))
        for _, target in quoted.get(header, ()):
            if target not in seen and modules.get(target) == modules.get(header):
                found |= exposure(target, seen | {target})
        exposed[header] = found
        return found

    leaks = {}  # header -> ["file:line" outside its module]
    for path, targets in sorted(quoted.items()):
        for line, target in targets:
            if target in modules and modules[target] != modules[path] and exposure(target, {target}) - allowed(path):
                leaks.setdefault(target, []).append(f"{path}:{line}")
    for header, sites in sorted(leaks.items()):
        shown = ", ".join(sites[:3]) + (f" and {len(sites) - 3} more" if len(sites) > 3 else "")
        problems.append(f"{header}: shows " + ", ".join(sorted(exposure(header, {header}))) + " headers outside "
                        + f"{modules[header]}: included by {shown}")

    for directory in sorted(unplaced):
        problems.append(f"{directory}: not in the layer table of scripts/check_layers.py")
    for component in cycles(edges):
        links = []
        for a in component:
            for b in sorted(edges.get(a, ())):
                if b in component:
                    links.append(f"{a} -> {b} ({evidence[(a, b)]})")
        problems.append("include cycle between " + ", ".join(component) + ": " + "; ".join(links))
    return problems


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"check_layers: {len(problems)} problem(s); the order is in docs/architecture.md")
        return 1
    print("check_layers: includes follow the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
