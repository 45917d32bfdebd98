#!/usr/bin/env python3
"""Fails when two files compiled in one unity build declare the same file-local name.

A unity build compiles a target's files as one, so a helper in an anonymous namespace, a
`static` function or variable at namespace scope, a namespace-scope alias or a macro a file
defines and leaves defined is seen by the files after it in the same batch. Equal names there
break the build in the lucky case (a redefinition) and, in the unlucky one, silently pick the
other file's overload or value. Which files share a batch changes whenever a file is added, so
this looks at every file of the target at once, whatever the batches are.

    unity_names.py STAMP FILE...    writes STAMP when no name is shared; otherwise prints each
                                    shared name with the files and lines declaring it, exit 1
"""
import re
import sys
from collections import defaultdict

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<op>::|->|>>|<<|[{}()\[\];,<>=~!%^&*+\-/|?:.#])
""", re.VERBOSE)

# Identifiers in front of a parenthesis that are not the declared name.
NOT_A_NAME = {"decltype", "alignas", "noexcept", "sizeof", "alignof", "__attribute__", "requires",
              "operator", "static_assert", "explicit"}
KEYWORDS = {"const", "constexpr", "consteval", "constinit", "static", "inline", "extern",
            "thread_local", "volatile", "mutable", "unsigned", "signed", "int", "char", "bool",
            "float", "double", "long", "short", "void", "auto", "struct", "class", "enum",
            "union", "typename", "template", "final", "override"}


def strip(text):
    """The text without comments, string and character literals; preprocessor lines blanked
    (line numbers kept) and the macros it leaves defined returned beside."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    lines = "".join(out).split("\n")
    macros = {}
    k = 0
    while k < len(lines):
        if lines[k].lstrip().startswith("#"):
            start = k
            directive = lines[k]
            while lines[k].endswith("\\") and k + 1 < len(lines):
                lines[k] = ""
                k += 1
                directive += lines[k]
            lines[k] = ""
            m = re.match(r"\s*#\s*(define|undef)\s+(\w+)", directive)
            if m and m.group(1) == "define":
                macros[m.group(2)] = start + 1
            elif m:
                macros.pop(m.group(2), None)
        k += 1
    return "\n".join(lines), macros


def tokens(text):
    line = 1
    for m in TOKEN.finditer(text):
        if m.lastgroup == "ws":
            line += m.group().count("\n")
        else:
            yield m.group(), m.lastgroup, line


def skip_group(toks, i, open_, close):
    depth = 0
    while i < len(toks):
        if toks[i][0] == open_:
            depth += 1
        elif toks[i][0] == close:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def declared_name(stmt):
    """(name, line) declared by one namespace-scope statement, or None."""
    toks = list(stmt)
    i = 0
    while i < len(toks):  # leading attributes and template heads
        if toks[i][0] == "[" and i + 1 < len(toks) and toks[i + 1][0] == "[":
            i = skip_group(toks, i, "[", "]")
        elif toks[i][0] == "template" and i + 1 < len(toks) and toks[i + 1][0] == "<":
            i = skip_angles(toks, i + 1)
        else:
            break
    toks = toks[i:]
    if not toks:
        return None
    first = toks[0][0]
    if first in ("using", "typedef"):
        if first == "using" and len(toks) > 2 and toks[1][1] == "id" and toks[2][0] == "=":
            # Aliases of one type under one name are the same declaration: not a clash.
            return toks[1][0], toks[1][2], " ".join(t[0] for t in toks[3:])
        if first == "typedef":
            ids = [t for t in toks if t[1] == "id"]
            return (ids[-1][0], ids[-1][2]) if ids else None
        return None  # using-declarations and using-directives name nothing new
    if first in ("static_assert", "namespace", "extern", "friend"):
        return None
    for j, t in enumerate(toks):  # struct Name / enum class Name
        if t[0] in ("struct", "class", "union", "enum") and (j == 0 or toks[j - 1][0] in KEYWORDS):
            k = j + 1
            while k < len(toks) and toks[k][0] in ("class", "struct"):
                k += 1
            if k < len(toks) and toks[k][1] == "id":
                if any(x[0] == "(" for x in toks[:j]):
                    break
                return toks[k][0], toks[k][2]
            return None
    angle = 0
    i = 0
    while i < len(toks):
        tok, kind, _ = toks[i]
        if tok == "<":
            angle += 1
        elif tok == ">":
            angle -= 1
        elif tok == ">>":
            angle -= 2
        elif angle <= 0 and tok in ("(", "=", "[", "{", ";"):
            if tok == "[" and i + 1 < len(toks) and toks[i + 1][0] == "[":
                i = skip_group(toks, i, "[", "]")
                continue
            prev = toks[i - 1] if i > 0 else None
            if prev and prev[1] == "id" and prev[0] in NOT_A_NAME:
                if prev[0] == "operator":
                    return None
                i = skip_group(toks, i, "(", ")")
                continue
            if prev and tok == "(" and re.fullmatch(r"[A-Z][A-Z0-9_]*", prev[0]):
                return None  # a macro's use (TEST_F, INSTANTIATE_TEST_SUITE_P)
            if prev and prev[1] == "id" and prev[0] not in KEYWORDS:
                if i > 1 and toks[i - 2][0] == "::":
                    return None  # the definition of a member or of a name declared elsewhere
                return prev[0], prev[2]
            return None
        i += 1
    return None


def skip_angles(toks, i):
    depth = 0
    while i < len(toks):
        t = toks[i][0]
        depth += {"<": 1, ">": -1, ">>": -2}.get(t, 0)
        i += 1
        if depth <= 0:
            return i
    return i


def file_local_names(path):
    text, macros = strip(open(path, encoding="utf-8").read())
    found = [("macro " + name, line, None) for name, line in macros.items()]
    toks = list(tokens(text))
    # Scope stack: ("ns", anonymous) for namespaces, ("other",) for every other brace.
    stack = []
    stmt = []
    in_anonymous = lambda: any(s[0] == "ns" and s[1] for s in stack)
    at_namespace = lambda: not stack or stack[-1][0] == "ns"

    def take(stmt):
        if not stmt:
            return
        file_local = in_anonymous() or any(t[0] == "static" for t in stmt[:3])
        named = declared_name(stmt)
        if file_local and named:
            found.append(named if len(named) == 3 else (*named, None))

    for tok, kind, line in toks:
        if not at_namespace():
            if tok == "{":
                stack.append(("other",))
            elif tok == "}":
                closed = stack.pop()
                if closed[0] == "other" and at_namespace() and not goes_on_to_semicolon(stmt):
                    stmt = []  # a function's body ends its statement
            continue
        if tok == "{" and parens(stmt) > 0:
            stack.append(("inner",))  # a default argument's braces
        elif tok == "{":
            words = [t[0] for t in stmt]
            if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                named_ns = [w for w in words if w not in ("namespace", "inline", "::")]
                stack.append(("ns", not named_ns))
                stmt = []
            else:
                take(stmt)
                stmt.append(("{", "taken", line))
                stack.append(("other",))
        elif tok == "}":
            if stack:
                stack.pop()
            stmt = []
        elif tok == ";":
            if not any(t[1] == "taken" for t in stmt):
                take(stmt)
            stmt = []
        else:
            stmt.append((tok, kind, line))
    return found


def parens(stmt):
    depth = 0
    for t in stmt:
        depth += {"(": 1, ")": -1}.get(t[0], 0)
    return depth


def goes_on_to_semicolon(stmt):
    """After the brace that closes a statement's first block: does the statement go on to a
    `;` (a class, an initialiser) rather than end there (a function's body)?"""
    head, depth = [], 0
    start = skip_angles(stmt, 1) if stmt and stmt[0][0] == "template" else 0
    for t in stmt[start:]:
        if t[1] == "taken":
            break
        depth += {"(": 1, ")": -1}.get(t[0], 0)
        head.append(t[0] if depth == 0 else "")
    return "=" in head or any(w in ("struct", "class", "union", "enum") for w in head)


def main():
    stamp, files = sys.argv[1], sys.argv[2:]
    where = defaultdict(list)
    for path in files:
        for name, line, alias in file_local_names(path):
            where[name].append((path, line, alias))
    shared = {}
    for name, places in where.items():
        if len({p[0] for p in places}) < 2:
            continue
        aliases = {p[2] for p in places}
        if len(aliases) == 1 and None not in aliases:
            continue
        shared[name] = [f"{p[0]}:{p[1]}" for p in places]
    if shared:
        print("unity build: these file-local names are declared in more than one file of one target;")
        print("the files are compiled as one, so give each a name of its own file (or its class's):")
        for name in sorted(shared):
            print(f"  {name}: " + ", ".join(shared[name]))
        return 1
    with open(stamp, "w") as f:
        f.write("\n".join(files) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
