#!/usr/bin/env python3
"""check_layers.py <build tree>: fails when the build points up the layer
table, cmake/layers.json. Each rule is answered by the tool that knows it:

- includes: every file the compiler read, from Ninja's dependency record;
- link edges: what CMake links into <library>_alone (tests/layering: each
  library with what it links), from CMake's code model, each edge told at
  the line that added it;
- symbols: the linker's own answer for that link, the library's whole
  archive with nothing above it; a failed link is written to
  <library>_alone.log by this script's --link mode, and told here.

check_layers.py --link <log> <command...> runs that link and keeps its
failure for this check, so the rest of the build goes on.
"""
import json
import os
import re
import subprocess
import sys
from collections import namedtuple
from glob import glob

QT_HEADER = re.compile(r"/qt[56]/Qt\w*/")
QT_LIBRARY = re.compile(r"(^|/)libQt\d")
OWN_FILES = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/|(?:^|/)([^/]+)_autogen/")
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
ALONE = "_alone"
# A link edge whose line is the command that made the target came from the
# folder's link_libraries.
MAKERS = ("add_library", "add_executable")

# Who reads or links: what it may use, whether Qt, and whether it is a
# library (a program may also read files no row names: its own).
Owner = namedtuple("Owner", "name allowed qt library")
# A file read: how it is shown, its row of the table (or None), and whether
# it is a project "source", "generated" in the build tree, "system" or "missing".
Place = namedtuple("Place", "shown entry kind rel")


class Unreadable(Exception):
    """The build left no record to read."""


def link(log, command):
    run = subprocess.run(command, capture_output=True, text=True)
    with open(log, "w", encoding="utf-8") as out:
        out.write(run.stdout + run.stderr if run.returncode else "")
    if run.returncode:
        print(f"layering: {os.path.basename(log)[:-4]} does not link alone; the `layering` test tells why")
    return 0


class Table:
    def __init__(self, path):
        with open(path, encoding="utf-8") as data:
            table = json.load(data)
        self.layers, self.concerns = table["layers"], table["platform_concerns"]
        self.below = {}
        for name in self.layers:
            seen, todo = set(), [name]
            while todo:
                other = todo.pop()
                if other not in seen:
                    seen.add(other)
                    todo += self.layers[other]["below"]
            self.below[name] = seen
        self.folders = sorted(((f, n) for n, row in self.layers.items() for f in row["folders"]), key=lambda p: -len(p[0]))

    def entry(self, rel):
        return next((name for prefix, name in self.folders if rel.startswith(prefix)), None)

    def owner(self, name):
        return Owner(name, self.below[name], any(self.layers[n].get("qt") for n in self.below[name]), True)

    def rule(self, owner):
        return f"(rule: `{owner.name}` may use {', '.join(sorted(owner.allowed))}; cmake/layers.json)"

    def refusal(self, owner, entry):
        """Why owner may not use entry's files or archive, or None. A
        program may use test support over the layers it links."""
        needs = self.below[entry] if owner.library else {n for n in self.below[entry] if not self.layers[n].get("test")}
        if needs <= owner.allowed:
            return None
        if self.layers[entry].get("test") and not any(self.layers[n].get("test") for n in owner.allowed):
            return f"test support `{entry}` in `{owner.name}`"
        return f"`{entry}` is not below `{owner.name}` {self.rule(owner)}"


def concern(rel):
    parts = rel.split("/")
    return parts[1] if len(parts) > 2 else ""


class Check:
    def __init__(self, build):
        self.build = build
        reply = os.path.join(build, ".cmake", "api", "v1", "reply")
        indexes = sorted(glob(os.path.join(reply, "index-*.json")))
        if not indexes:
            raise Unreadable(f"{build}: no CMake code model; configure the tree once more (cmake {build})")
        model = read_json(reply, read_json(reply, indexes[-1])["reply"]["codemodel-v2"]["jsonFile"])
        self.root = os.path.realpath(model["paths"]["source"])
        self.table = Table(os.path.join(self.root, "cmake", "layers.json"))
        self.targets = {t["name"]: read_json(reply, t["jsonFile"]) for t in model["configurations"][0]["targets"]}
        self.artifacts = {os.path.realpath(a["path"]): name for name, t in self.targets.items()
                          for a in t.get("artifacts", [])}
        self.sizes = None

    # --- where a file belongs -------------------------------------------

    def relative(self, path):
        """(path inside the build or source tree, "generated" or "source"), or None."""
        for base, kind in ((self.build, "generated"), (self.root, "source")):
            if path.startswith(base + os.sep):
                return path[len(base) + 1:], kind
        return None

    def shown(self, path):
        inside = self.relative(path)
        if inside is None:
            return path
        return inside[0] if inside[1] == "source" else f"{os.path.basename(self.build)}/{inside[0]}"

    def place(self, recorded):
        real = os.path.realpath(recorded)  # the cwd is the build tree, as the compiler's was
        if not os.path.exists(real):
            return Place(recorded, None, "missing", None)
        inside = self.relative(real)
        if inside is None:
            return Place(real, None, "system", None)
        rel, kind = inside
        shown = self.shown(real)
        written = os.path.normpath(os.path.join(self.build, recorded))
        if written != real:
            shown = f"{self.shown(written)}, that is {shown}"
        if kind == "source":
            return Place(shown, self.table.entry(rel), kind, rel)
        made_by = OWN_FILES.search(rel)
        if made_by:
            name = made_by.group(1) or made_by.group(2)
            return Place(shown, name if name in self.table.layers else None, kind, rel)
        copy = self.copy_of(real)
        if copy:
            theirs = self.place(copy)
            return theirs._replace(shown=f"{shown}, a copy of {theirs.shown}")
        return Place(shown, self.table.entry(rel), kind, rel)  # the source folder it mirrors

    def copy_of(self, path):
        """A project file with the same bytes as a file made in the build tree."""
        size = os.path.getsize(path)
        if self.sizes is None:
            self.sizes = {}
            for folder, dirs, files in os.walk(self.root):
                dirs[:] = [d for d in dirs if d != ".git" and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt"))]
                for name in files:
                    full = os.path.join(folder, name)
                    if not os.path.islink(full):
                        self.sizes.setdefault(os.path.getsize(full), []).append(full)
        with open(path, "rb") as data:
            content = data.read()
        return next((other for other in self.sizes.get(size, []) if size and open(other, "rb").read() == content), None)

    # --- what each target links and reads ---------------------------------

    def where(self, target, index, edge=False):
        """file:line of a command of a target's backtrace, after the
        CMakeLists call it sits in when that is another line."""
        graph = target["backtraceGraph"]
        nodes, node = graph["nodes"], graph["nodes"][index]
        inner = f"{graph['files'][node['file']]}:{node.get('line', '?')}"
        note = ", the folder's link_libraries" if edge and graph["commands"][node["command"]] in MAKERS else ""
        while node.get("parent") is not None and "command" in nodes[node["parent"]]:
            node = nodes[node["parent"]]
        outer = f"{graph['files'][node['file']]}:{node.get('line', '?')}"
        return inner + note if outer == inner else f"{outer} ({inner}{note})"

    def linked(self, target):
        """(what its link line names: target name or None, path, line) of each library."""
        for fragment in target.get("link", {}).get("commandFragments", []):
            text = fragment["fragment"].strip('"')
            if fragment["role"] == "libraries" and not text.startswith("-"):
                real = os.path.realpath(text)
                yield self.artifacts.get(real), real, self.where(target, fragment["backtrace"], edge=True)

    def owner(self, name):
        if name in self.table.layers:
            return self.table.owner(name)
        target = self.targets[name]
        if target["type"] != "EXECUTABLE" or name.endswith(ALONE):
            return None
        links = [(other, path) for other, path, _ in self.linked(target)]
        # What it links, and what the rows of its own sources may (app/ for the program).
        entries = [o for o, _ in links] + [self.table.entry(s["path"]) for s in target["sources"]]
        allowed = set().union(*(self.table.below[e] for e in entries if e in self.table.layers))
        qt = any(QT_LIBRARY.search(path) for _, path in links) or any(self.table.layers[n].get("qt") for n in allowed)
        return Owner(name, allowed, qt, False)

    def edge_faults(self):
        faults = []
        for name, target in self.targets.items():
            owner = self.owner(name)
            if target["type"] in LIBRARY_TYPES and name not in self.table.layers:
                faults.append(f"{self.where(target, target['backtrace'])}: library `{name}` is in no row of cmake/layers.json")
            for source in target.get("sources", []) if owner else []:
                made_by = OWN_FILES.search(source["path"]) if source["path"].endswith(".o") else None
                why = made_by and made_by.group(1) != name and self.refusal(owner, made_by.group(1))
                if why:
                    faults.append(f"{self.where(target, source['backtrace'])}: `{name}` takes the objects of "
                                  f"`{made_by.group(1)}`: {why}")
        # Each edge is the edge of a library made in the folder of its line
        # (else of the lowest library it reaches), told once.
        reached = {}
        for name in self.table.layers:
            for other, path, line in self.linked(self.targets.get(name + ALONE, {})):
                reached.setdefault((line, path, other), []).append(name)
        for (line, path, other), names in reached.items():
            folder = os.path.dirname(line.split(":")[0]) or "."
            made_here = [n for n in names if self.targets.get(n, {}).get("paths", {}).get("source") == folder]
            name = (made_here or names)[0]
            owner = self.table.owner(name)
            if QT_LIBRARY.search(path):
                why = None if owner.qt else f"Qt, which no layer below `{name}` has"
            elif other is None and self.relative(path):
                why = "a library of the project's trees that no target makes"
            else:
                why = other not in (None, name) and self.refusal(owner, other)
            if why:
                faults.append(f"{line}: `{name}` links `{other or path}` ({path}): {why}")
        return faults

    def refusal(self, owner, other):
        return self.table.refusal(owner, other) if other in self.table.layers else f"`{other}` is in no row of cmake/layers.json"

    def read_fault(self, owner, place, mine):
        """Why owner may not read a file, or None; mine is the platform concern of the file compiled."""
        if place.kind == "missing":
            return "it is no file, so it cannot be placed"
        if place.kind == "system":
            return f"Qt in `{owner.name}` {self.table.rule(owner)}" if QT_HEADER.search(place.shown) and not owner.qt else None
        if place.entry is None:
            return "it is in no row of cmake/layers.json" if owner.library else None
        why = self.table.refusal(owner, place.entry)
        if why or place.entry != "platform" or place.kind != "source":
            return why
        concerns, theirs = self.table.concerns, concern(place.rel)
        if theirs not in concerns:
            return f"`platform/{theirs}/` is in no row of platform's concerns in cmake/layers.json"
        if mine in concerns and concerns.index(theirs) > concerns.index(mine):
            order = " < ".join(f"platform/{c}/".replace("//", "/") for c in concerns)
            return f"`platform/{mine}/` may not use `platform/{theirs}/` (rule: platform's concerns, lowest first: {order})"
        return None

    def include_faults(self):
        run = subprocess.run(["ninja", "-t", "deps"], capture_output=True, text=True)
        if run.returncode or not run.stdout.strip():
            raise Unreadable(f"{self.build}: no record of Ninja's dependencies; build the tree with Ninja first")
        faults, owners, record = [], {}, None
        for line in run.stdout.splitlines() + [""]:
            if line.startswith(" "):
                if record:
                    record[1].append(line.strip())
                continue
            if record and record[1]:
                faults += self.object_faults(owners, *record)
            record = None
            made_by = OWN_FILES.search(line)
            if made_by and line.rstrip().endswith("(VALID)") and made_by.group(1) in self.targets:
                record = (made_by.group(1), [])
        return faults

    def object_faults(self, owners, target, paths):
        if target not in owners:
            owners[target] = self.owner(target)
        source = self.place(paths[0])
        judges = [o for o in (owners[target], source.entry and self.table.owner(source.entry)) if o]
        mine = concern(source.rel) if source.entry == "platform" and source.kind == "source" else None
        for path in paths:
            place = self.place(path)
            why = next((w for w in (self.read_fault(j, place, mine) for j in judges) if w), None)
            if why:
                return [f"{source.shown}: compiled in `{target}`, read {place.shown}: {why}"]
        return []

    def link_faults(self):
        faults = []
        for name in self.table.layers:
            alone = self.targets.get(name + ALONE)
            if not alone:
                continue
            program = os.path.realpath(alone["artifacts"][0]["path"])
            log = program + ".log"
            said = open(log, encoding="utf-8").read().strip() if os.path.exists(log) else ""
            if said:
                lines = said.splitlines()
                more = f"\n    ({len(lines) - 40} lines more in the log)" if len(lines) > 40 else ""
                lines = "\n".join("    " + line for line in lines[:40]) + more
                faults.append(f"{log}: `{name}` linked alone, its whole archive with what it links, fails; the linker says:\n{lines}")
            elif not os.path.exists(program):
                faults.append(f"{program}: `{name}` is not linked alone yet; build the whole tree first")
        return faults


def read_json(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as data:
        return json.load(data)


def main(argv):
    if argv[1:2] == ["--link"]:
        return link(argv[2], argv[3:])
    if len(argv) != 2:
        print("usage: check_layers.py <build tree>", file=sys.stderr)
        return 2
    build = os.path.realpath(argv[1])
    os.chdir(build)
    try:
        check = Check(build)
        faults = check.edge_faults() + check.include_faults() + check.link_faults()
    except Unreadable as error:
        print(f"layering: {error}")
        return 1
    for fault in dict.fromkeys(faults):
        print(fault)
    if faults:
        print(f"layering: {len(set(faults))} fault(s) against the layers of cmake/layers.json")
        return 1
    print("layering: every file read, link edge and link alone keeps to cmake/layers.json")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
