#!/usr/bin/env python3
"""check_layers.py <source root> <build tree>: fails when an include, a link
edge or a symbol an object uses points up the layers.

The rules are the table of docs/ARCHITECTURE.md that follows "Every include
and link edge points down this list": a target may include itself, what its
"may include and link" column names, and what those targets may include in
turn; Qt only where some of them name Qt and "never" does not. The table after
"Inside `platform`" orders platform's concerns: each includes only itself and
the rows above it.

Every source and header under the root belongs to a layer, or the check
fails: a library's folder, a test-support folder (the layer whose helpers it
holds; production code never includes it), or a test program (a suite's
folder, a file a CMake program names), which may include what the libraries
it links may. Every include of a project file counts, however it is written:
"quoted", <angled>, or relative to the including file. Every link edge of the
CMakeLists files is checked against the same table.
"""
import json
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

TABLE_LEAD = "Every include and link edge points down this list"
CONCERN_LEAD = "Inside `platform`"

# Folder (or file-name prefix) -> target; the longest match wins.
LIBRARY_FOLDERS = {
    "platform/": "platform",
    "platform/ui/": "platform_qt",
    "base/": "base",
    "typedfields/": "typedfields",
    "client/": "client",
    "client/ui/": "client_ui",
    "app/": "app",
}
# Test helpers, each at the layer it serves.
SUPPORT_FOLDERS = {
    "tests/support/": "platform",
    "tests/support_typedfields/": "typedfields",
    "tests/support_client/": "client",
    "tests/support_download/": "client",
    "tests/support_qt/": "platform_qt",
    "tests/support_qt/MainWindowTest.": "client_ui",
    # Every suite's main(): the plain one and the one that starts Qt.
    "tests/main/main_plain.": "platform",
    "tests/main/main_qt.": "platform_qt",
    "tests/fuzz/FuzzSupport.": "platform",
    "tests/fuzz/ShowField.": "typedfields",
}
# The CMake libraries of those helpers.
SUPPORT_LIBRARIES = {
    "testsupport": "platform",
    "testsupport_typedfields": "typedfields",
    "testsupport_client": "client",
    "testsupport_download": "client",
    "testsupport_qt": "platform_qt",
    "testsupport_main": "client_ui",
    "fuzz_support": "platform",
}
# What gd_suite links besides its LIBS; with QT also the Qt platform.
SUITE_LINKS = ["testsupport"]
SUITE_QT_LINKS = ["platform_qt", "Qt6::Widgets", "Qt6::Test"]
FUZZ_LINKS = ["fuzz_support"]
# Where an include is looked for: a quoted one first beside its file.
INCLUDE_ROOTS = ["", "tests/"]
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc", ".cxx", ".hh", ".inc", ".inl", ".ipp", ".tpp")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^Qt|^Q[A-Z]")
QT_LIBRARY = re.compile(r"^Qt\d*::")
FORM_HEADER = re.compile(r"^ui_(\w+)\.h$")


class Rule:
    def __init__(self, target, may, never):
        self.target = target
        self.may = may
        self.never = never
        self.allowed = set()
        self.qt = False

    def text(self):
        return f"`{self.target}` may include and link: {self.may}; never: {self.never or '-'}"


def table_after(lines, lead, doc):
    start = next((i for i, line in enumerate(lines) if lead in line), None)
    if start is None:
        sys.exit(f"{doc}: no line with \"{lead}\"")
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    return rows[2:]  # the header and its rule line


def read_rules(doc):
    lines = doc.read_text(encoding="utf-8").splitlines()
    rules = {}
    for cells in table_after(lines, TABLE_LEAD, doc):
        if len(cells) != 3:
            sys.exit(f"{doc}: a layer row needs three columns: {cells}")
        names = re.findall(r"`([^`]+)`", cells[0])
        if len(names) != 1:
            sys.exit(f"{doc}: a layer row names no target: {cells}")
        rules[names[0]] = Rule(names[0], cells[1], cells[2])
    if not rules:
        sys.exit(f"{doc}: the layer table has no rows")
    for folder_target in set(LIBRARY_FOLDERS.values()) | set(SUPPORT_FOLDERS.values()) | set(SUPPORT_LIBRARIES.values()):
        if folder_target not in rules:
            sys.exit(f"{doc}: the layer table has no row for `{folder_target}`")

    def named(text):
        """The targets a cell names, by target or by folder."""
        found = set()
        for name in re.findall(r"`([^`]+)`", text):
            name = LIBRARY_FOLDERS.get(name.rstrip("/") + "/", name)
            if name not in rules:
                sys.exit(f"{doc}: the layer table names an unknown target `{name}`")
            found.add(name)
        if "all of them" in text:
            found |= set(rules) | {"forms"}
        if re.search(r"\bforms\b", text):
            found.add("forms")
        return found

    direct = {t: named(r.may) | {t} for t, r in rules.items()}
    for target, rule in rules.items():
        reach, todo = set(), [target]
        while todo:
            t = todo.pop()
            if t not in reach:
                reach.add(t)
                todo += direct.get(t, set())
        rule.allowed = reach
        forbidden = named(rule.never)
        if reach & forbidden:
            sys.exit(f"{doc}: `{target}` reaches {sorted(reach & forbidden)} through its links and also never may")
        never_qt = re.search(r"\bQt\b", rule.never) is not None
        rule.qt = not never_qt and any(re.search(r"\bQt\b|all of them", rules[t].may) for t in reach if t in rules)
    concerns = []
    for cells in table_after(lines, CONCERN_LEAD, doc):
        names = re.findall(r"`platform/([^`]*)`", cells[0])
        if len(names) != 1:
            sys.exit(f"{doc}: a row of platform's concerns names no folder: {cells}")
        concerns.append(names[0].strip("/"))
    if not concerns or concerns[0] != "":
        sys.exit(f"{doc}: the table of platform's concerns starts with `platform/` itself")
    return rules, concerns


class Owner:
    """Who a source belongs to, and so what it may include."""

    def __init__(self, name, allowed, qt, test, rule_text):
        self.name = name
        self.allowed = allowed
        self.qt = qt
        self.test = test
        self.rule_text = rule_text


def library_owner(rules, target, test):
    rule = rules[target]
    return Owner(target, rule.allowed, rule.qt, test, rule.text())


# --- CMake ---------------------------------------------------------------

def cmake_commands(text):
    """(command, arguments) of a CMakeLists text, comments and quotes read as CMake does."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "#":
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            name, k = text[i:j], j
            while k < n and text[k] in " \t":
                k += 1
            if k >= n or text[k] != "(":
                i = j
                continue
            args, word, depth, k = [], "", 1, k + 1
            while k < n and depth:
                c = text[k]
                if c == '"':
                    end = k + 1
                    while end < n and text[end] != '"':
                        end += 2 if text[end] == "\\" else 1
                    word += text[k + 1:end]
                    k = end + 1
                    continue
                if c == "#" and not word:
                    k = text.find("\n", k)
                    k = n if k < 0 else k
                    continue
                if c == "(":
                    depth += 1
                elif c == ")":
                    depth -= 1
                if c.isspace() or c in "()":
                    if word:
                        args.append(word)
                    word = ""
                else:
                    word += c
                k += 1
            if word:
                args.append(word)
            yield name.lower(), args
            i = k
        else:
            i += 1


def keyword_lists(args, keywords):
    """The values after each keyword of a cmake_parse_arguments call."""
    found, key = {}, None
    for arg in args:
        if arg in keywords:
            key = arg
            found.setdefault(key, [])
        elif key:
            found[key].append(arg)
    return found


class Target:
    def __init__(self, name, kind, lists):
        self.name = name
        self.kind = kind  # "library" or "program"
        self.lists = lists  # the CMakeLists that makes it
        self.links = []
        self.sources = []  # files it names, relative to the root
        self.folder = None  # a suite: every source of this folder


def read_targets(root, lists_files):
    targets = {}

    def path_of(folder, arg):
        arg = arg.replace("${CMAKE_CURRENT_SOURCE_DIR}", str(root / folder)).replace("${PROJECT_SOURCE_DIR}", str(root))
        if "$" in arg or not arg.endswith(SOURCE_SUFFIXES):
            return None
        full = (root / folder / arg).resolve() if not arg.startswith("/") else Path(arg).resolve()
        return full.relative_to(root).as_posix() if root in full.parents else None

    for lists in lists_files:
        folder = lists.parent.relative_to(root).as_posix()
        folder = "" if folder == "." else folder
        where = lists.relative_to(root).as_posix()
        for command, args in cmake_commands(lists.read_text(encoding="utf-8")):
            if not args or "$" in args[0]:
                continue  # the helper functions' own bodies
            name = args[0]
            if command == "gd_library":
                target = targets[name] = Target(name, "library", where)
                lists_ = keyword_lists(args[1:], {"DIR", "SUBDIRS", "PUBLIC_LIBS", "PRIVATE_LIBS", "EXCLUDE"})
                target.links += lists_.get("PUBLIC_LIBS", []) + lists_.get("PRIVATE_LIBS", [])
            elif command in ("add_library", "add_executable"):
                if "ALIAS" in args or "IMPORTED" in args:
                    continue
                target = targets[name] = Target(name, "library" if command == "add_library" else "program", where)
                target.sources += [p for p in (path_of(folder, a) for a in args[1:]) if p]
            elif command == "gd_suite":
                target = targets[name] = Target(name, "program", where)
                lists_ = keyword_lists(args[1:], {"QT", "TIMEOUT", "LIBS"})
                target.links += lists_.get("LIBS", []) + SUITE_LINKS + (SUITE_QT_LINKS if "QT" in lists_ else [])
                target.folder = folder
            elif command == "gd_fuzz_target":
                target = targets["fuzz_" + name] = Target("fuzz_" + name, "program", where)
                target.links += keyword_lists(args[1:], {"LIBS"}).get("LIBS", []) + FUZZ_LINKS
                target.sources.append(f"{folder}/{name}.cpp")
            elif command == "target_link_libraries" and name in targets:
                targets[name].links += [a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]
            elif command == "target_sources" and name in targets:
                targets[name].sources += [p for p in (path_of(folder, a) for a in args[1:]) if p]
    return targets


def target_layer(name):
    """The layer a CMake library stands for, and whether it is test support."""
    if name in SUPPORT_LIBRARIES:
        return SUPPORT_LIBRARIES[name], True
    return name, False


def check_links(rules, targets):
    """Faults of the link edges, and each program's owner (what it may include)."""
    faults, programs = [], {}
    for target in targets.values():
        layer, support = target_layer(target.name)
        own_rule = rules.get(layer) if target.kind == "library" or layer in rules else None
        if target.kind == "library" and own_rule is None:
            faults.append(f"{target.lists}: library `{target.name}` is in no row of the layer table")
            continue
        allowed, qt = set(own_rule.allowed) if own_rule else set(), own_rule.qt if own_rule else False
        for link in target.links:
            if link.startswith("$") or link.startswith("-"):
                continue
            edge = f"{target.lists}: `{target.name}` links `{link}`"
            if QT_LIBRARY.match(link):
                if own_rule and not own_rule.qt:
                    faults.append(f"{edge}: Qt in target `{layer}` (rule: {own_rule.text()})")
                qt = qt or own_rule is None
                continue
            if "::" in link:
                continue  # a library from outside the project
            other, other_support = target_layer(link)
            if other not in rules:
                faults.append(f"{edge}, a target the layer table does not name")
            elif own_rule is None:
                allowed |= rules[other].allowed
                qt = qt or rules[other].qt
            elif other_support and not support:
                faults.append(f"{edge}: target `{layer}` links test support")
            elif other not in own_rule.allowed:
                faults.append(f"{edge}, which is not below it (rule: {own_rule.text()})")
        if target.kind == "program" and own_rule is None:
            programs[target.name] = Owner(target.name, allowed, qt, True,
                                          f"`{target.name}` may include what it links: {sorted(allowed) or '-'}")
    return faults, programs


# --- Sources -------------------------------------------------------------

def is_build_tree(folder):
    """Whether a folder is a CMake build tree: a cache that names this folder
    as its own (an empty or copied CMakeCache.txt hides nothing)."""
    cache = folder / "CMakeCache.txt"
    if not cache.is_file():
        return False
    for line in cache.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("CMAKE_CACHEFILE_DIR:"):
            return Path(line.split("=", 1)[-1]).resolve() == folder.resolve()
    return False


def project_files(root):
    """Every source and header, and every CMakeLists.txt, under the root,
    hidden folders included; build trees and Git's own folder aside."""
    sources, lists, todo = [], [], [root]
    while todo:
        folder = todo.pop()
        if is_build_tree(folder):
            continue
        for entry in folder.iterdir():
            if entry.name == ".git":
                continue
            if entry.is_dir():
                todo.append(entry)
            elif entry.name == "CMakeLists.txt":
                lists.append(entry)
            elif entry.suffix in SOURCE_SUFFIXES and entry.is_file():
                sources.append(entry)
    return sorted(sources), sorted(lists)


def folder_owner(path):
    """(target, is test support) of a path by the folder tables, or None."""
    best = None
    for table, support in ((LIBRARY_FOLDERS, False), (SUPPORT_FOLDERS, True)):
        for prefix, target in table.items():
            if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
                best = (prefix, target, support)
    return best and best[1:]


def concern(path):
    """Platform's concern of a path: its sub-folder, "" at the top."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 else ""


def resolve(root, source, header, quote):
    """The project file an include names, relative to the root, or None."""
    bases = ([source.parent] if quote == '"' else []) + [root / r for r in INCLUDE_ROOTS]
    for base in bases:
        candidate = (base / header).resolve()
        if candidate.is_file() and root in candidate.parents:
            return candidate.relative_to(root).as_posix()
    return None


def check(root):
    root = Path(root).resolve()
    rules, concerns = read_rules(root / "docs" / "ARCHITECTURE.md")
    sources, lists_files = project_files(root)
    targets = read_targets(root, lists_files)
    faults, programs = check_links(rules, targets)

    owners = {}
    for target in targets.values():
        if target.name not in programs:
            continue
        for source in target.sources:
            owners.setdefault(source, []).append(programs[target.name])
    suite_folders = {t.folder: programs[t.name] for t in targets.values() if t.folder is not None and t.name in programs}
    named = []
    for source in sources:
        name = source.relative_to(root).as_posix()
        folder = name.rsplit("/", 1)[0] if "/" in name else "."
        own = folder_owner(name)
        if own:
            owners[name] = [library_owner(rules, own[0], own[1])]
        elif name not in owners and folder in suite_folders:
            owners[name] = [suite_folders[folder]]
        named.append((source, name, folder, own))

    checked = 0
    for source, name, folder, own in named:
        if name not in owners:
            faults.append(f"{name}: folder `{folder}/` is in no row of the layer table of docs/ARCHITECTURE.md "
                          f"and no CMake program names the file")
            continue
        mine = platform_concern(name, own)
        if mine is not None and mine not in concerns:
            faults.append(f"{name}: folder `platform/{mine}/` is in no row of platform's concerns "
                          f"in docs/ARCHITECTURE.md")
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            checked += 1
            quote, header = match.groups()
            where = f"{name}:{number}: #include {quote}{header}{'>' if quote == '<' else quote}"
            for owner in owners[name]:
                fault = include_fault(root, concerns, owners, source, mine, owner, quote, header)
                if fault:
                    faults.append(f"{where}: {fault}")
                    break
    return faults, checked, len(sources)


def platform_concern(path, own):
    """Platform's concern of a path that folder_owner gave own, or None outside platform."""
    return concern(path) if own == ("platform", False) else None


def include_fault(root, concerns, owners, source, mine, owner, quote, header):
    """Why owner's include of header points up, or None; mine is the including file's concern."""
    rule = f"(rule: {owner.rule_text})"
    form = FORM_HEADER.match(header)
    if form and (root / "forms" / f"{form.group(1)}.ui").is_file():
        return None if "forms" in owner.allowed else f"a form in target `{owner.name}` {rule}"
    path = resolve(root, source, header, quote)
    if path is None:
        if quote == "<" and QT_HEADER.match(header) and not owner.qt:
            return f"Qt in target `{owner.name}` {rule}"
        return None
    for other in owners.get(path, []):
        if other.test and not owner.test:
            return f"target `{owner.name}` includes test support ({path})"
        if not other.allowed <= owner.allowed:
            return f"target `{owner.name}` includes `{other.name}` ({path}), which is not below it {rule}"
    theirs = platform_concern(path, folder_owner(path))
    if mine is not None and theirs is not None and theirs in concerns and concerns.index(theirs) > concerns.index(mine):
        return (f"`platform/{mine}/` includes `platform/{theirs}/` ({path}), which is not above it "
                f"in platform's concerns (rule: {' < '.join(('platform/' + c + '/').replace('//', '/') for c in concerns)})")
    return None


# --- The build's record --------------------------------------------------
#
# What the compiler read comes from Ninja's dependency log (`ninja -t deps`:
# every file each object read, however its include was spelt); what links
# what comes from CMake's code model (the file API reply) and the link lines
# it gives; what each object uses and defines comes from nm. Each object
# belongs to the target that compiles it, and each file it read is placed by
# what it is.

CODE_MODEL_QUERY = ".cmake/api/v1/query/codemodel-v2"
QT_PATH = re.compile(r"/qt[56]/Qt\w+/")
QT_DEFINE = re.compile(r"^QT_\w+_LIB$")
QT_LINK = re.compile(r"(^|/)libQt\d\w*\.so")
LINKING_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
BUILT_TYPES = LINKING_TYPES | {"EXECUTABLE"}


MISSING = "missing"


class BuildError(Exception):
    """The build left no record to read: the check cannot judge it."""


class BuildTarget:
    def __init__(self, name, kind, source_dir, object_dir, where):
        self.name = name
        self.kind = kind  # "library" or "program"
        self.source_dir = source_dir  # of the CMakeLists that makes it, relative to the root
        self.object_dir = object_dir  # relative to the build tree, with a trailing slash
        self.where = where  # the CMakeLists line that makes it
        self.sources = []  # every source it names, as absolute paths
        self.compiled = []  # those it compiles
        self.links = []  # (target name, CMakeLists line of the edge)
        self.qt = None  # the CMakeLists line that gives it Qt, if any
        self.made_at = None  # Backtrace.site of the command that makes it
        self.artifacts = []  # real paths of what it builds
        self.named_at = {}  # source -> the CMakeLists line that names it
        self.archives = []  # (real path, Backtrace, node) of each library its link line names


class Backtrace:
    """A target's backtrace graph from the code model."""

    def __init__(self, graph, root):
        self.nodes, self.files, self.commands, self.root = graph["nodes"], graph["files"], graph["commands"], root

    def file(self, node):
        path = Path(self.files[node["file"]])
        return (path.relative_to(self.root) if path.is_absolute() and self.root in path.parents else path).as_posix()

    def site(self, index):
        """(command, (file, line)) of a node, and of the outermost call it sits in."""
        if index is None:
            return None
        node = self.nodes[index]
        return (self.file(node), node.get("line")), self.outer(index)

    def command(self, index):
        node = self.nodes[index] if index is not None else {}
        return self.commands[node["command"]] if "command" in node else None

    def outer(self, index):
        """(file, line) of the outermost command a node sits in: the call of a
        CMakeLists file that made it happen."""
        node = self.nodes[index]
        while node.get("parent") is not None and "command" in self.nodes[node["parent"]]:
            node = self.nodes[node["parent"]]
        return self.file(node), node.get("line")

    def text(self, index):
        """file:line of the command at a node, and of the call it sits in
        when that command is inside a helper of another file."""
        if index is None:
            return "?"
        node = self.nodes[index]
        text = f"{self.file(node)}:{node.get('line', '?')}"
        parent = node.get("parent")
        while parent is not None:
            outer = self.nodes[parent]
            if "command" in outer and outer["file"] != node["file"]:
                return f"{text} (called at {self.file(outer)}:{outer.get('line', '?')})"
            parent = outer.get("parent")
        return text


def cmake_of(build):
    """The cmake that configured the build tree, as its cache names it."""
    for line in (build / "CMakeCache.txt").read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("CMAKE_COMMAND:"):
            return line.split("=", 1)[-1]
    return "cmake"


def reply_index(build):
    indexes = sorted((build / ".cmake" / "api" / "v1" / "reply").glob("index-*.json"))
    return indexes[-1] if indexes else None


def configure_for_reply(build):
    """Writes the code model's query and configures the tree again, as its
    own build would: a tree configured without the query has no reply."""
    if not (build / "CMakeCache.txt").is_file():
        raise BuildError(f"{build}: no CMake file API reply and no CMakeCache.txt to configure the tree again")
    (build / CODE_MODEL_QUERY).parent.mkdir(parents=True, exist_ok=True)
    (build / CODE_MODEL_QUERY).touch()
    try:
        run = subprocess.run([cmake_of(build), str(build)], capture_output=True, text=True)
    except OSError as error:
        raise BuildError(f"{build}: no CMake file API reply, and cmake could not run: {error}") from None
    if run.returncode != 0:
        tail = "\n".join((run.stdout + run.stderr).strip().splitlines()[-5:])
        raise BuildError(f"{build}: no CMake file API reply, and configuring the tree again for one failed:\n{tail}")


def read_code_model(root, build):
    reply = build / ".cmake" / "api" / "v1" / "reply"
    if reply_index(build) is None:
        configure_for_reply(build)
    index = reply_index(build)
    if index is None:
        raise BuildError(f"{build}: no CMake file API reply, even after writing the query "
                         f"{CODE_MODEL_QUERY} and configuring the tree again")
    index = json.loads(index.read_text())
    model_file = next((o["jsonFile"] for o in index["objects"] if o["kind"] == "codemodel"), None)
    if model_file is None:
        raise BuildError(f"{build}: the file API reply holds no code model")
    model = json.loads((reply / model_file).read_text())
    if Path(model["paths"]["source"]).resolve() != root:
        raise BuildError(f"{build} was configured from {model['paths']['source']}, not from {root}")
    config = model["configurations"][0]
    raw = {t["id"]: json.loads((reply / t["jsonFile"]).read_text()) for t in config["targets"]}
    targets = {}
    for data in raw.values():
        if data["type"] not in BUILT_TYPES:
            continue
        graph = data.get("backtraceGraph", {"nodes": [], "files": [], "commands": []})
        trace = Backtrace(graph, root)
        kind = "program" if data["type"] == "EXECUTABLE" else "library"
        object_dir = (Path(data["paths"]["build"]) / "CMakeFiles" / f"{data['name']}.dir").as_posix() + "/"
        target = targets[data["name"]] = BuildTarget(data["name"], kind, data["paths"]["source"], object_dir,
                                                     trace.text(data.get("backtrace")))
        target.made_at = trace.site(data.get("backtrace"))
        target.artifacts = [os.path.realpath(build / a["path"]) for a in data.get("artifacts", [])]
        for source in data.get("sources", []):
            path = os.path.normpath(os.path.join(root, source["path"]))
            target.sources.append(path)
            target.named_at[path] = trace.text(source.get("backtrace"))
            if "compileGroupIndex" in source:
                target.compiled.append(path)
        for dependency in data.get("dependencies", []):
            other = raw.get(dependency["id"])
            if other is None or other["type"] not in LINKING_TYPES or "backtrace" not in dependency:
                continue  # no backtrace: an order CMake derived (a broken cycle), written nowhere
            if trace.command(dependency["backtrace"]) == "add_dependencies":
                continue  # an order of building, not a link
            target.links.append((other["name"], trace.text(dependency["backtrace"])))
        for group in data.get("compileGroups", []):
            for define in group.get("defines", []):
                if QT_DEFINE.match(define["define"]) and target.qt is None:
                    target.qt = trace.text(define.get("backtrace"))
        for fragment in data.get("link", {}).get("commandFragments", []):
            if fragment.get("role") != "libraries":
                continue
            if QT_LINK.search(fragment["fragment"]) and target.qt is None:
                target.qt = trace.text(fragment.get("backtrace"))
            path = fragment["fragment"].strip('"')
            if path.endswith((".a", ".so")) and not path.startswith("-"):
                target.archives.append((os.path.realpath(build / path), trace, fragment.get("backtrace")))
    return targets


def edge_source(root, targets, trace, index):
    """The target whose link edge a link line's entry comes from: the one its
    command makes (a folder's link_libraries), the one made by the same call
    of a helper, or the one the command names."""
    site = trace.site(index)
    if trace.command(index) in ("add_library", "add_executable"):
        return next((t for t in targets.values() if t.made_at == site), None), True
    outer = trace.outer(index)
    made = [t for t in targets.values() if t.made_at and t.made_at[1] == outer]
    if len(made) == 1:
        return made[0], False
    file, line = outer
    try:
        text = (root / file).read_text(encoding="utf-8", errors="replace").splitlines()
        args = next(cmake_commands("\n".join(text[line - 1:])), (None, []))[1]
    except (OSError, ValueError):
        args = []
    return (targets.get(args[0]) if args else None), False


def add_link_lines(root, targets):
    """Adds the edges that only the link lines show: those into a cycle
    (the code model keeps a cycle-broken order instead) and those to an
    IMPORTED library that is a project target's archive (the code model
    lists no imported target)."""
    by_artifact = {path: t for t in targets.values() for path in t.artifacts}
    for program in list(targets.values()):
        for path, trace, index in program.archives:
            other = by_artifact.get(path)
            if other is None or other is program:
                continue
            source, by_folder = edge_source(root, targets, trace, index)
            source = source or program
            if source is other or any(link == other.name for link, _ in source.links):
                continue
            where = trace.text(index) + (" (the folder's link_libraries)" if by_folder else "")
            source.links.append((other.name, where))


def read_deps(build):
    """{object: (valid, [files it read])} from Ninja's dependency log."""
    try:
        out = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise BuildError(f"{build}: `ninja -t deps` failed: {error}") from None
    records, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            name, _, status = line.partition(": #deps")
            current = records[name] = (status.rstrip().endswith("(VALID)"), [])
        elif current is not None:
            current[1].append(os.path.normpath(os.path.join(build, line.strip())))
    if not records:
        raise BuildError(f"{build}: Ninja's dependency log is empty; build the tree before this test")
    return records


def proc_entries(folder):
    try:
        return set(os.listdir(folder))
    except OSError:
        return set()


SELF_ENTRIES = proc_entries("/proc/self")
PROC_ENTRIES = proc_entries("/proc")


def compiled_path(path, build):
    """The file a path of the dependency log is, links resolved, or None for
    a file of the compiler's own process. The compiler ran in the build tree,
    so /proc/self/cwd is that tree; Ninja shortens /proc/self/cwd/../x to
    /proc/self/x and /proc/self/cwd/../../x to /proc/x."""
    parts = path.split("/")
    if len(parts) < 3 or parts[1] != "proc":
        return os.path.realpath(path)
    if parts[2] in ("self", "thread-self"):
        if len(parts) > 3 and parts[3] == "cwd":
            return os.path.realpath(os.path.join(build, *parts[4:]))
        if len(parts) > 3 and parts[3] == "root":
            return os.path.realpath("/" + "/".join(parts[4:]))
        if len(parts) > 3 and parts[3] not in SELF_ENTRIES:
            return os.path.realpath(os.path.join(os.path.dirname(build), *parts[3:]))
        return None
    if not parts[2].isdigit() and parts[2] not in PROC_ENTRIES:
        return os.path.realpath(os.path.join(os.path.dirname(os.path.dirname(build)), *parts[2:]))
    return None


class Placer:
    """Who a file belongs to, by what it is: links and /proc/self paths are
    resolved first; then a row of the tables, a program that names it, or,
    for a file generated in the build tree, the project file it is a copy
    of, the target whose objects or generated files it is, or the source
    folder its build folder mirrors."""

    def __init__(self, root, build, rules, targets, owners_of_target):
        self.root, self.build, self.rules = str(root), str(build), rules
        self.targets, self.owner_of = targets, owners_of_target
        self.named, self.folders = {}, {}
        for target in targets.values():
            if target.kind == "program" and target.name in owners_of_target:
                for source in target.sources:
                    self.named.setdefault(source, []).append(owners_of_target[target.name])
                self.folders.setdefault(target.source_dir, []).append(owners_of_target[target.name])
        self.object_dirs = sorted(((os.path.join(self.build, t.object_dir), t.name) for t in targets.values()
                                   if t.name in owners_of_target), key=lambda p: -len(p[0]))
        self.cache = {}
        self.sizes = None

    def relative(self, path):
        """(path relative to the source root, whether it is generated in the build
        tree), or None for a file outside the project."""
        for base, generated in ((self.build, True), (self.root, False)):
            if path.startswith(base + "/"):
                return path[len(base) + 1:], generated
        return None

    def shown(self, path):
        rel = self.relative(path)
        if rel is None:
            return path
        return f"{Path(self.build).name}/{rel[0]}" if rel[1] else rel[0]

    def place(self, path):
        """(project path, owners) of an absolute path: owners is [] when no row
        names it, None for a file outside the project, and MISSING for a path
        that names no file."""
        if path not in self.cache:
            real = compiled_path(path, self.build)
            if real is None:
                self.cache[path] = (path, None)
            else:
                shown, owners = self._place(real)
                if real != path and (self.relative(path) or self.relative(real)):
                    shown = f"{self.shown(path)}, that is {shown}"
                self.cache[path] = (shown, owners)
        return self.cache[path]

    def real(self, path):
        return compiled_path(path, self.build) or path

    def copied_from(self, path):
        """The project files whose bytes a generated file holds."""
        try:
            size = os.path.getsize(path)
        except OSError:
            return []
        if size == 0:
            return []
        if self.sizes is None:
            self.sizes = {}
            for folder, dirs, files in os.walk(self.root):
                dirs[:] = [d for d in dirs if d != ".git" and not is_build_tree(Path(folder) / d)]
                for name in files:
                    full = os.path.join(folder, name)
                    if os.path.islink(full):
                        continue  # placed by what it points at
                    try:
                        self.sizes.setdefault(os.path.getsize(full), []).append(full)
                    except OSError:
                        pass
        data = Path(path).read_bytes()
        return [other for other in self.sizes.get(size, []) if Path(other).read_bytes() == data]

    def _place(self, path):
        rel = self.relative(path)
        if rel is None:
            return path, None
        name, generated = rel
        shown = self.shown(path)
        if not os.path.exists(path):
            return shown, MISSING
        if generated:
            copies = self.copied_from(path)
            if copies:
                placed = [self.place(copy) for copy in copies]
                owners = [owner for _, owned in placed if owned for owner in owned]
                return f"{shown}, a copy of {placed[0][0]}", owners
            for folder, target in self.object_dirs:
                if path.startswith(folder):
                    return shown, [self.owner_of[target]]
            parts = name.split("/")
            for part in parts[:-1]:
                if part.endswith("_autogen") and part[:-len("_autogen")] in self.owner_of:
                    return shown, [self.owner_of[part[:-len("_autogen")]]]
            # Any other generated file stands for the source folder its build folder mirrors.
        own = folder_owner(name)
        if own:
            return shown, [library_owner(self.rules, own[0], own[1])]
        if path in self.named:
            return shown, self.named[path]
        folder = name.rsplit("/", 1)[0] if "/" in name else ""
        return shown, self.folders.get(folder, [])


def target_owners(rules, targets):
    """Each built target's owner (what its objects may read), and the faults of
    its link edges."""
    faults, owners = [], {}
    # The code model lists what a target links through its libraries too; an
    # edge that another of its libraries already has is told once, at that library.
    linked = {t.name: {link for link, _ in t.links} for t in targets.values()}

    def reach(start, without):
        seen, todo = set(), [start]
        while todo:
            name = todo.pop()
            if name not in seen and name != without:
                seen.add(name)
                todo += linked.get(name, ())
        return seen

    for target in targets.values():
        through = set().union(*(reach(link, target.name) - {link} for link in linked[target.name]))
        layer, support = target_layer(target.name)
        folder = folder_owner(target.source_dir + "/")
        if target.kind == "library" and layer not in rules:
            faults.append(f"{target.where}: library `{target.name}` is in no row of the layer table")
            continue
        if target.kind == "library" or (folder and not folder[1]):
            own = layer if target.kind == "library" else folder[0]
            rule = rules[own]
            owners[target.name] = library_owner(rules, own, support)
            if target.qt and not rule.qt:
                faults.append(f"{target.qt}: `{target.name}` links Qt: Qt in target `{own}` (rule: {rule.text()})")
            for link, where in target.links:
                other, other_support = target_layer(link)
                edge = f"{where}: `{target.name}` links `{link}`"
                if link in through and other in rules:
                    continue
                if other not in rules:
                    faults.append(f"{edge}, a target the layer table does not name")
                elif other_support and not support:
                    faults.append(f"{edge}: target `{own}` links test support")
                elif other not in rule.allowed:
                    faults.append(f"{edge}, which is not below it (rule: {rule.text()})")
            continue
        allowed, qt = set(), target.qt is not None
        for link, where in target.links:
            other, _ = target_layer(link)
            if other not in rules:
                faults.append(f"{where}: `{target.name}` links `{link}`, a target the layer table does not name")
                continue
            allowed |= rules[other].allowed
            qt = qt or rules[other].qt
        owners[target.name] = Owner(target.name, allowed, qt, True,
                                    f"`{target.name}` may include what it links: {sorted(allowed) or '-'}")
    return faults, owners


def read_fault(placer, concerns, owner, source_concern, path):
    """Why an object of owner's target may not read path, or None."""
    shown, others = placer.place(path)
    rule = f"(rule: {owner.rule_text})"
    if others is None:
        if (QT_PATH.search(path) or QT_PATH.search(shown)) and not owner.qt:
            return f"Qt in target `{owner.name}` {rule}"
        return None
    if others is MISSING:
        return (f"{shown} is no file: a path Ninja shortened through a link and `..`, "
                f"or a file removed since the build, so what was read cannot be placed")
    if not others:
        return f"{shown} is in no row of the layer table of docs/ARCHITECTURE.md and no CMake program names it"
    for other in others:
        if other.test and not owner.test:
            return f"target `{owner.name}` includes test support ({shown})"
    # A file several programs name is below a reader when one of them is.
    if owner not in others and not any(other.allowed <= owner.allowed for other in others):
        return f"target `{owner.name}` includes `{others[0].name}` ({shown}), which is not below it {rule}"
    name, generated = placer.relative(placer.real(path))
    theirs = None if generated else platform_concern(name, folder_owner(name))
    if theirs is not None and theirs not in concerns:
        return f"folder `platform/{theirs}/` ({shown}) is in no row of platform's concerns in docs/ARCHITECTURE.md"
    if source_concern is not None and theirs is not None and concerns.index(theirs) > concerns.index(source_concern):
        return (f"`platform/{source_concern}/` includes `platform/{theirs}/` ({shown}), which is not above it "
                f"in platform's concerns (rule: {' < '.join(('platform/' + c + '/').replace('//', '/') for c in concerns)})")
    return None


def naming_files(placer, paths, path):
    """The project files among paths whose text names path's file: where its
    include is most likely written."""
    stem = Path(path).name
    found = []
    for other in paths:
        rel = placer.relative(other)
        if rel is None or other == path:
            continue
        try:
            if stem in Path(other).read_text(encoding="utf-8", errors="replace"):
                found.append(placer.place(other)[0])
        except OSError:
            pass
    return found[:3]


# Definitions the linker keeps one of, and so no edge: weak and inline ones
# (W, V, w, v), unique globals (u); lower case is local.
STRONG_DEFINITIONS = set("TDBRGSC")


def read_symbols(build, files):
    """{file: (defined, used)} by nm; an archive's member is "archive[member]"."""
    chunks = [files[i::4] for i in range(4) if files[i::4]]

    def run(chunk):
        try:
            return subprocess.run(["nm", "-A", "-P", *chunk], cwd=build, capture_output=True, text=True)
        except OSError as error:
            raise BuildError(f"`nm` (binutils) could not run: {error}") from None

    symbols = {}
    with ThreadPoolExecutor(max(len(chunks), 1)) as pool:
        for result in pool.map(run, chunks):
            errors = [line for line in result.stderr.splitlines() if "no symbols" not in line]
            if errors:
                raise BuildError(f"{build}: nm failed: {errors[0]}")
            for line in result.stdout.splitlines():
                file, _, rest = line.partition(": ")
                fields = rest.split()
                if len(fields) < 2:
                    continue
                entry = symbols.setdefault(file, (set(), set()))
                if fields[1] == "U":
                    entry[1].add(fields[0])
                elif fields[1] in STRONG_DEFINITIONS:
                    entry[0].add(fields[0])
    return symbols


def demangled(names):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return dict(zip(names, names))
    return dict(zip(names, out.splitlines()))


def symbol_faults(build, placer, owners, targets, objects):
    """Each symbol an object uses that an object of the project defines is
    defined in the object's own target or in one the object's target may use.
    The objects are those the dependency log records; a library that a link
    line names and no target builds (an IMPORTED one) is read too and placed
    as a file, for what no object of the project defines already."""
    artifacts = {path for t in targets.values() for path in t.artifacts}
    archives = {}
    for target in targets.values():
        for path, _, _ in target.archives:
            if path not in artifacts and placer.relative(path) is not None:
                archives[path] = placer.place(path)
    symbols = read_symbols(build, list(objects) + list(archives))
    definers = {}  # symbol -> [(owner, target, file)]
    for obj, (target, _) in objects.items():
        for name in symbols.get(obj, ((), ()))[0]:
            definers.setdefault(name, []).append((owners[target.name], target.name, f"{Path(build).name}/{obj}"))
    imported = {}
    for file, (defined, _) in symbols.items():
        archive, _, member = file.partition("[")
        shown, placed = archives.get(archive, (None, None))
        if placed in (None, MISSING):
            continue
        for owner in placed or [Owner("-", set(), False, False, f"{shown} is in no row of the layer table")]:
            for name in defined - definers.keys():
                imported.setdefault(name, []).append((owner, owner.name, f"{shown}[{member}"))
    definers.update(imported)

    def may_use(owner, other, target):
        if target == owner.name or other is owner:
            return True
        return not (other.test and not owner.test) and other.allowed <= owner.allowed

    found = {}
    for obj, (target, _) in objects.items():
        owner = owners[target.name]
        for name in symbols.get(obj, ((), ()))[1]:
            theirs = definers.get(name)
            if theirs and not any(may_use(owner, other, t) for other, t, _ in theirs):
                found.setdefault((obj, target.name, theirs[0]), []).append(name)
    names = demangled(sorted({name for used in found.values() for name in used}))
    faults = []
    for (obj, target, (other, defining, where)), used in sorted(found.items(), key=lambda f: (f[0][0], f[0][2][1])):
        owner = owners[target]
        shown = sorted(names[name] for name in used)
        more = f" and {len(shown) - 1} more" if len(shown) > 1 else ""
        if other.test and not owner.test:
            why = f"target `{owner.name}` uses test support"
        else:
            why = f"which is not below it (rule: {owner.rule_text})"
        faults.append(f"{Path(build).name}/{obj}: `{target}` uses `{shown[0]}`{more}, defined in `{defining}` "
                      f"({where}): {why}")
    return faults


def check_build(root, build, rules, concerns):
    """Faults of what the build read and linked, and the number of objects read."""
    root, build = Path(root).resolve(), Path(build).resolve()
    if not (build / "build.ninja").is_file():
        raise BuildError(f"{build}: no build.ninja; the layers are read from Ninja's dependency log, "
                         f"so the tree must be built with -G Ninja")
    targets = read_code_model(root, build)
    add_link_lines(root, targets)
    records = read_deps(build)
    faults, owners = target_owners(rules, targets)
    placer = Placer(root, build, rules, targets, owners)
    by_dir = sorted(((t.object_dir, t) for t in targets.values() if t.name in owners), key=lambda p: -len(p[0]))
    recorded = set()
    objects = {}
    for obj, (valid, paths) in records.items():
        target = next((t for d, t in by_dir if obj.startswith(d)), None)
        if target is None or not paths:
            continue  # an object of no target the build makes now
        source = paths[0]
        recorded.add((target.name, source))
        shown = placer.place(source)[0]
        if not valid:
            faults.append(f"{shown}: the dependency record of {obj} is older than the object; build the tree again")
            continue
        objects[obj] = (target, shown)
        owner = owners[target.name]
        name = placer.relative(placer.real(source))
        source_concern = None
        if name is not None and not name[1] and folder_owner(name[0]) == ("platform", False) and owner.name == "platform":
            source_concern = concern(name[0])
            if source_concern not in concerns:
                source_concern = None  # its folder's own fault is told below
        for path in paths:
            fault = read_fault(placer, concerns, owner, source_concern, path)
            if fault:
                hint = naming_files(placer, paths, path) if path != source else []
                through = f" (named in {', '.join(hint)})" if hint else ""
                faults.append(f"{shown}: compiled in `{target.name}`, read {placer.place(path)[0]}{through}: {fault}")
    for target in targets.values():
        if target.name not in owners:
            continue
        for source in target.sources:
            if source not in target.compiled and not source.endswith((".rule", "/timestamp")):
                fault = read_fault(placer, concerns, owners[target.name], None, source)
                if fault:
                    where = target.named_at.get(source, target.where)
                    faults.append(f"{where}: `{target.name}` names {placer.place(source)[0]}: {fault}")
        for source in target.compiled:
            if (target.name, source) not in recorded:
                faults.append(f"{placer.place(source)[0]}: compiled in `{target.name}`, but Ninja's dependency log "
                              f"has no record of it; build the tree with Ninja before this test")
    faults += symbol_faults(build, placer, owners, targets, objects)
    return faults, len(objects)


def main():
    if len(sys.argv) != 3:
        print("usage: check_layers.py <source root> <build tree>", file=sys.stderr)
        return 2
    root, build = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    # The text reading first: quick, and it names the line.
    faults, includes, files = check(root)
    rules, concerns = read_rules(root / "docs" / "ARCHITECTURE.md")
    try:
        built, objects = check_build(root, build, rules, concerns)
    except BuildError as error:
        print(f"layering: {error}")
        return 1
    faults += built
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} include(s), link edge(s) or symbol use(s) point up the layers "
              f"of docs/ARCHITECTURE.md")
        return 1
    print(f"layering: {includes} includes of {files} sources, the files {objects} objects read, "
          f"every link edge and every symbol they use follow docs/ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
