#!/usr/bin/env python3
"""check_layers.py [source root]: fails when an include points up the layers.

The rules are the table of docs/ARCHITECTURE.md that follows "Every include
and link edge points down this list": a target may include itself, what its
"may include and link" column names, and what those targets may include in
turn; Qt only where some of them name Qt and "never" does not. Each source
belongs to the target of its folder; a test-support folder belongs to the
layer whose helpers it holds, and production code never includes it.
"""
import re
import sys
from pathlib import Path

TABLE_LEAD = "Every include and link edge points down this list"

# Folder (or file-name prefix) -> target; the longest match wins, so any
# sub-folder of platform/ other than ui/ is `platform`.
LIBRARY_FOLDERS = {
    "platform/": "platform",
    "platform/ui/": "platform_qt",
    "base/": "base",
    "typedfields/": "typedfields",
    "client/": "client",
    "client/ui/": "client_ui",
    "app/": "app",
}
# Test helpers, each library at the layer it serves.
SUPPORT_FOLDERS = {
    "tests/support/": "platform",
    "tests/support_typedfields/": "typedfields",
    "tests/support_client/": "client",
    "tests/support_download/": "client",
    "tests/support_qt/": "platform_qt",
    "tests/support_qt/MainWindowTest.": "client_ui",
}
# Where a quoted include is looked for, after the including file's folder.
INCLUDE_ROOTS = ["", "tests/"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^Qt|^Q[A-Z]")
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


def read_rules(doc):
    lines = doc.read_text(encoding="utf-8").splitlines()
    start = next((i for i, line in enumerate(lines) if TABLE_LEAD in line), None)
    if start is None:
        sys.exit(f"{doc}: no line with \"{TABLE_LEAD}\"")
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    rules = {}
    for cells in rows[2:]:  # the header and its rule line
        if len(cells) != 3:
            sys.exit(f"{doc}: a layer row needs three columns: {cells}")
        names = re.findall(r"`([^`]+)`", cells[0])
        if len(names) != 1:
            sys.exit(f"{doc}: a layer row names no target: {cells}")
        rules[names[0]] = Rule(names[0], cells[1], cells[2])
    if not rules:
        sys.exit(f"{doc}: the layer table has no rows")
    for folder_target in set(LIBRARY_FOLDERS.values()) | set(SUPPORT_FOLDERS.values()):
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
    return rules


def owner(path):
    """(target, is test support) of a path relative to the root, or None."""
    best = None
    for table, support in ((LIBRARY_FOLDERS, False), (SUPPORT_FOLDERS, True)):
        for prefix, target in table.items():
            if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
                best = (prefix, target, support)
    return best and best[1:]


def resolve(root, source, header):
    """The project file a quoted include names, relative to the root, or None."""
    for base in [source.parent] + [root / r for r in INCLUDE_ROOTS]:
        candidate = (base / header).resolve()
        if candidate.is_file() and root in candidate.parents:
            return candidate.relative_to(root).as_posix()
    return None


def check(root):
    rules = read_rules(root / "docs" / "ARCHITECTURE.md")
    folders = {prefix[: prefix.rindex("/")] for prefix in list(LIBRARY_FOLDERS) + list(SUPPORT_FOLDERS)}
    sources = sorted({p for folder in folders for p in (root / folder).rglob("*")
                      if p.suffix in (".cpp", ".h") and p.is_file()})
    faults, checked = [], 0
    for source in sources:
        name = source.relative_to(root).as_posix()
        own = owner(name)
        if own is None:
            continue
        target, own_support = own
        rule = rules[target]
        for number, line in enumerate(source.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            checked += 1
            quote, header = match.groups()
            where = f"{name}:{number}: #include {quote}{header}{'>' if quote == '<' else quote}"
            if quote == "<":
                if QT_HEADER.match(header) and not rule.qt:
                    faults.append(f"{where}: Qt in target `{target}` (rule: {rule.text()})")
                continue
            form = FORM_HEADER.match(header)
            if form and (root / "forms" / f"{form.group(1)}.ui").is_file():
                if "forms" not in rule.allowed:
                    faults.append(f"{where}: a form in target `{target}` (rule: {rule.text()})")
                continue
            path = resolve(root, source, header)
            other = owner(path) if path else None
            if other is None:
                continue
            other_target, other_support = other
            if other_support and not own_support:
                faults.append(f"{where}: target `{target}` includes test support ({path})")
            elif other_target not in rule.allowed:
                faults.append(f"{where}: target `{target}` includes `{other_target}` ({path}), "
                              f"which is not below it (rule: {rule.text()})")
    return faults, checked, len(sources)


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]).resolve()
    faults, includes, files = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layering: {len(faults)} include(s) point up the layers of docs/ARCHITECTURE.md")
        return 1
    print(f"layering: {includes} includes of {files} sources follow docs/ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
