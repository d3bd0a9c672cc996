#!/usr/bin/env python3
"""Checks the direction of the includes between the source folders.

engine/  Each module (engine/<module>/) includes only itself and the modules it declares, directly or through
         them, in CMakeLists.txt (`set(PLUMBO_DEPS_<module> ... plumbo_<other> ...)`). Nothing in engine/
         includes game/ or app/, and the modules' includes form no cycle.
game/    The folders are in layers, read from the indented block under the "bottom to top" line at the top of
         game/README.md. A folder includes folders of its own layer or of the layers below it, never one above;
         the includes between folders form no cycle; nothing in game/ includes app/; every folder is in a layer.

Only quoted includes of project paths ("engine/...", "game/...", "app/...") count. Each offending include is
printed as file:line. Exit code 0 when the structure holds, 1 when it does not, 2 when the rules cannot be read.
"""

from __future__ import annotations

import argparse
import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inl"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:engine|game|app)/[^"]+)"')
DEPS = re.compile(r"^\s*set\(\s*PLUMBO_DEPS_(\w+)\b([^)]*)\)", re.M)


class Include:
    def __init__(self, file: Path, line: int, target: str):
        self.file, self.line, self.target = file, line, target

    def where(self, root: Path) -> str:
        return f"{self.file.relative_to(root)}:{self.line}: #include \"{self.target}\""


def includes_under(root: Path, top: str) -> list[Include]:
    found = []
    base = root / top
    if not base.is_dir():
        return found
    for path in sorted(base.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        with path.open(encoding="utf-8", errors="replace") as f:
            for n, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if m:
                    found.append(Include(path, n, m.group(1)))
    return found


def folder_of(root: Path, top: str, path: Path) -> str:
    """The first folder below `top` holding `path` ("" for a file directly in `top`)."""
    parts = path.relative_to(root / top).parts
    return parts[0] if len(parts) > 1 else ""


def target_folder(target: str) -> tuple[str, str]:
    parts = target.split("/")
    return parts[0], parts[1] if len(parts) > 2 else ""


def cycles(edges: dict[str, set[str]]) -> list[list[str]]:
    """The strongly connected groups of more than one node (Tarjan), each sorted."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    on_stack: set[str] = set()
    groups: list[list[str]] = []
    counter = [0]

    def visit(v: str) -> None:
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    nodes = set(edges) | {w for ws in edges.values() for w in ws}
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return groups


def report_cycles(root: Path, kind: str, uses: list[tuple[str, str, Include]], problems: list[str]) -> None:
    edges: dict[str, set[str]] = {}
    for a, b, _ in uses:
        if a != b:
            edges.setdefault(a, set()).add(b)
    for group in cycles(edges):
        members = set(group)
        problems.append(f"{kind} folders {', '.join(group)} include each other in a cycle:")
        for a, b, inc in uses:
            if a != b and a in members and b in members:
                problems.append(f"  {inc.where(root)}  ({a} -> {b})")


# ---------------------------------------------------------------- engine


def declared_engine_deps(root: Path) -> dict[str, set[str]]:
    cmake = root / "CMakeLists.txt"
    if not cmake.is_file():
        raise RuntimeError(f"{cmake} is missing")
    deps = {}
    for m in DEPS.finditer(cmake.read_text(encoding="utf-8")):
        deps[m.group(1)] = set(re.findall(r"\bplumbo_(\w+)", m.group(2)))
    if not deps:
        raise RuntimeError(f"{cmake} declares no PLUMBO_DEPS_<module>")
    return deps


def closure(deps: dict[str, set[str]], module: str) -> set[str]:
    seen: set[str] = set()
    todo = list(deps.get(module, ()))
    while todo:
        m = todo.pop()
        if m not in seen:
            seen.add(m)
            todo.extend(deps.get(m, ()))
    return seen


def check_engine(root: Path) -> list[str]:
    problems: list[str] = []
    deps = declared_engine_deps(root)
    uses = []
    for inc in includes_under(root, "engine"):
        module = folder_of(root, "engine", inc.file)
        top, other = target_folder(inc.target)
        if top != "engine":
            problems.append(f"{inc.where(root)}  (engine/ must not include {top}/)")
            continue
        if not module or module == other:
            continue
        if module not in deps:
            problems.append(f"{inc.where(root)}  (engine/{module} declares no dependencies in CMakeLists.txt)")
            continue
        if other not in closure(deps, module):
            problems.append(f"{inc.where(root)}  (engine/{module} does not declare a dependency on {other})")
        uses.append((module, other, inc))
    report_cycles(root, "engine", uses, problems)
    return problems


# ---------------------------------------------------------------- game


def game_layers(root: Path) -> list[list[str]]:
    """The folders of each layer, bottom first: the first indented block after the line saying "bottom to top"."""
    readme = root / "game" / "README.md"
    if not readme.is_file():
        raise RuntimeError(f"{readme} is missing")
    lines = readme.read_text(encoding="utf-8").splitlines()
    start = next((i for i, t in enumerate(lines) if "bottom to top" in t.lower()), None)
    if start is None:
        raise RuntimeError(f"{readme} has no line saying 'bottom to top' above the layers")
    layers: list[list[str]] = []
    for text in lines[start + 1 :]:
        indented = text.startswith(("    ", "\t")) and text.strip()
        if indented:
            layers.append(text.split())
        elif layers:
            break
    if not layers:
        raise RuntimeError(f"{readme}: no indented layer lines follow the 'bottom to top' line")
    return layers


def check_game(root: Path) -> list[str]:
    problems: list[str] = []
    level: dict[str, int] = {}
    for n, folders in enumerate(game_layers(root)):
        for f in folders:
            level[f] = n
    game = root / "game"
    for d in sorted(p.name for p in game.iterdir() if p.is_dir()) if game.is_dir() else []:
        if d not in level:
            problems.append(f"game/{d}/ is in no layer of game/README.md")
    uses = []
    for inc in includes_under(root, "game"):
        folder = folder_of(root, "game", inc.file)
        top, other = target_folder(inc.target)
        if top == "app":
            problems.append(f"{inc.where(root)}  (game/ must not include app/)")
            continue
        if top != "game" or not folder or folder == other:
            continue
        uses.append((folder, other, inc))
        if folder in level and other in level and level[other] > level[folder]:
            problems.append(f"{inc.where(root)}  (game/{folder} is below game/{other})")
    report_cycles(root, "game", uses, problems)
    return problems


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent, help="source tree")
    which = ap.add_mutually_exclusive_group()
    which.add_argument("--engine-only", action="store_true", help="check engine/ only")
    which.add_argument("--game-only", action="store_true", help="check game/ only")
    args = ap.parse_args(argv)
    root = args.root.resolve()
    checks = []
    if not args.game_only:
        checks.append(("engine", check_engine))
    if not args.engine_only:
        checks.append(("game", check_game))
    failed = False
    for name, check in checks:
        try:
            problems = check(root)
        except RuntimeError as e:
            print(f"check_layers: {e}", file=sys.stderr)
            return 2
        if problems:
            failed = True
            print(f"{name}: {len(problems)} problem line(s)")
            for p in problems:
                print(f"  {p}")
        else:
            print(f"{name}: layers hold")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
