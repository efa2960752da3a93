"""Links the page and gives it the notices of what went into it (CMake's linker launcher).

  web_link.py --emscripten ROOT --copyright FILE --freeglut DIR --source DIR --version V
              -- EMCC ARGUMENT...

Runs emcc's link in the build folder with wasm-ld's map printed to standard output, kept in
skelvane.map (emcc drops -Map and --Map, but lets --print-map through), and with the node that
emcc runs recording every file it reads, kept in skelvane-javascript.txt. From those two it finds
each part in skelvane.wasm (every archive member and object in the map, by its source file) and
in skelvane.js (every JavaScript file of emscripten's src/ that its JavaScript compiler read),
and writes beside them LICENSE.txt (Skelvane's), one LICENSE-<part>.txt per third-party part
with that part's copyright and licence texts as the Debian copyright file of its package gives
them, README.txt naming them all, and page-files.txt, the files a host serves.
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import textwrap
from dataclasses import dataclass, field

MAP = "skelvane.map"
READS = "skelvane-javascript.txt"
MANIFEST = "page-files.txt"
PAGE = ["index.html", "skelvane.js", "skelvane.wasm"]
# What installs the page and opens it without the network, made beside it (cmake/web.cmake).
INSTALLING = ["worker.js", "manifest.webmanifest", "skelvane.png", "favicon.png"]
HERE = os.path.dirname(os.path.abspath(__file__))

# Where each of emscripten's archives is compiled from, under its system/lib (all of it if not
# named): where a member's source file is looked for by its name.
ARCHIVE_SOURCES = {
    "libc": ["libc", "pthread"],
    "libcompiler_rt": ["compiler-rt"],
    "libdlmalloc": ["."],
    "libstubs": ["libc"],
    "libc++": ["libcxx"],
    "libc++abi": ["libcxxabi"],
    "libunwind": ["libunwind"],
    "libGL": ["gl"],
    "libhtml5": ["html5"],
    "libsockets": ["libc/musl/src/network", "websocket"],
}

# The parts inside emscripten's tree that are other projects, by the folder or file they are in;
# the rest is emscripten's own unless Debian's copyright file gives a file terms of its own.
EMSCRIPTEN_PARTS = [
    ("system/lib/libc/musl/", "musl"),
    ("system/lib/compiler-rt/", "compiler-rt"),
    ("system/lib/libcxx/", "libc++"),
    ("system/lib/libcxxabi/", "libc++abi"),
    ("system/lib/libunwind/", "libunwind"),
    ("system/lib/dlmalloc.c", "dlmalloc"),
]

# What the README says of each part; a part not named here is described by its files.
DESCRIPTIONS = {
    "emscripten": "emscripten's runtime, in skelvane.js and .wasm",
    "musl": "the musl C library's parts in skelvane.wasm",
    "compiler-rt": "LLVM compiler-rt's parts in skelvane.wasm",
    "dlmalloc": "Doug Lea's malloc, in skelvane.wasm",
    "libc++": "LLVM libc++'s parts in skelvane.wasm",
    "libc++abi": "LLVM libc++abi's parts in skelvane.wasm",
    "libunwind": "LLVM libunwind's parts in skelvane.wasm",
    "freeglut": "freeglut's solids, in skelvane.wasm",
    "gl-matrix": "gl-matrix, in skelvane.js (for the GL emulation)",
}


@dataclass
class Paragraph:
    files: list
    copyright: str
    licence: str
    text: str


@dataclass
class Copyright:
    """A Debian copyright file in its machine-readable format."""

    path: str
    paragraphs: list = field(default_factory=list)
    licences: dict = field(default_factory=dict)

    @staticmethod
    def read(path):
        copyright = Copyright(path)
        if not os.path.exists(path):
            raise SystemExit(f"web_link.py: no {path}: the page's notices are made from the "
                             "Debian copyright files of its parts")
        with open(path, encoding="utf-8") as file:
            blocks = re.split(r"\n\s*\n", file.read())
        for block in blocks:
            fields = {}
            name = None
            for line in block.split("\n"):
                if line and not line[0].isspace() and ":" in line:
                    name, value = line.split(":", 1)
                    fields.setdefault(name, []).append(value.strip())
                elif name is not None:
                    fields[name].append(line)
            if "License" not in fields:
                continue
            licence, *text = fields["License"]
            body = "\n".join("" if line.strip() == "." else line[1:] for line in text).strip("\n")
            if "Files" in fields:
                files = " ".join(fields["Files"]).split()
                holders = "\n".join(line.strip() for line in fields.get("Copyright", []))
                copyright.paragraphs.append(Paragraph(files, holders.strip(), licence, body))
            elif body:
                copyright.licences[licence] = body
            elif "Reference" in fields:
                copyright.licences[licence] = "@" + fields["Reference"][0]
        return copyright

    def paragraph_of(self, relative):
        """The paragraph that covers a file: the last one whose patterns match it."""
        found = None
        for paragraph in self.paragraphs:
            for pattern in paragraph.files:
                expression = re.escape(pattern).replace(r"\*", ".*").replace(r"\?", ".")
                if re.fullmatch(expression, relative):
                    found = paragraph
        return found

    def texts_of(self, paragraph):
        """The licence texts a paragraph's licence names, in order."""
        texts = [paragraph.text] if paragraph.text else []
        names = [paragraph.licence]
        for alternative in re.split(r" or | and ", paragraph.licence.strip("()")):
            alternative = alternative.strip("() ")
            names += [alternative, alternative.split(" with ")[0]]
        for name in dict.fromkeys(names):
            text = self.licences.get(name)
            if text is None:
                continue
            if text.startswith("@"):
                with open(text[1:], encoding="utf-8") as file:
                    text = file.read().strip("\n")
            if text not in texts:
                texts.append(text)
        return texts


@dataclass
class Tree:
    """A tree of sources some of the page comes from, with the copyright file that covers it."""

    name: str
    root: str
    copyright: Copyright
    own_licences: list  # files of the tree's own that hold its licence, given whole


@dataclass
class Piece:
    part: str
    tree: Tree
    source: str  # relative to the tree's root
    into: str  # skelvane.wasm or skelvane.js


def run_link(command):
    """Runs emcc's link with the map on standard output and node's reads recorded."""
    reads = os.path.abspath(READS)
    if os.path.exists(reads):
        os.remove(reads)
    environment = dict(os.environ)
    preload = os.path.join(HERE, "web_link_reads.js").replace('"', '\\"')
    environment["NODE_OPTIONS"] = (
        environment.get("NODE_OPTIONS", "") + f' --require "{preload}"').strip()
    environment["SKELVANE_WEB_LINK_READS"] = reads
    with open(MAP, "w", encoding="utf-8") as map_file:
        linked = subprocess.run(command + ["-Wl,--print-map"], stdout=map_file, env=environment)
    if linked.returncode != 0:
        sys.exit(linked.returncode)
    # What is gone after the link was emcc's own work in progress.
    paths = set()
    if os.path.exists(reads):
        with open(reads, encoding="utf-8") as file:
            paths = set(line.strip() for line in file if os.path.exists(line.strip()))
    with open(reads, "w", encoding="utf-8") as file:
        file.write("".join(f"{path}\n" for path in sorted(paths)))


def linked_objects(map_path):
    """(archive or object path, member or "") for everything the map says the wasm holds."""
    objects = set()
    pattern = re.compile(r"^\s*[-0-9a-f]+\s+[0-9a-f]+\s+[0-9a-f]+\s+(\S.*?):\(")
    with open(map_path, encoding="utf-8") as map_file:
        for line in map_file:
            found = pattern.match(line)
            if not found or found.group(1).startswith("<"):
                continue
            name = found.group(1)
            member = re.fullmatch(r"(.*\.a)\((.*)\)", name)
            objects.add((member.group(1), member.group(2)) if member else (name, ""))
    return sorted(objects)


def find_sources(folders, name, extensions):
    """The files under these folders of this name (without its extension, if extensions given)."""
    found = set()
    for folder in folders:
        for extension in extensions:
            found.update(glob.glob(os.path.join(glob.escape(folder), "**", name + extension),
                                   recursive=True))
    return sorted(found)


def part_in_emscripten(tree, relative):
    for prefix, part in EMSCRIPTEN_PARTS:
        if relative.startswith(prefix):
            return part
    paragraph = tree.copyright.paragraph_of(relative)
    if paragraph is not None and "The Emscripten Authors" not in paragraph.copyright:
        return os.path.splitext(os.path.basename(relative))[0]
    return "emscripten"


def pieces_of_the_wasm(trees, objects):
    emscripten, freeglut, skelvane = trees
    sysroot = os.path.join(emscripten.root, "cache", "sysroot")
    pieces, unknown = [], []
    for archive, member in objects:
        if os.path.realpath(archive).startswith(sysroot + os.sep):
            library = os.path.splitext(os.path.basename(archive))[0]
            library = re.sub(r"-(noexcept|mt|debug|emu|except)$", "", library)
            folders = [os.path.join(emscripten.root, "system", "lib", folder)
                       for folder in ARCHIVE_SOURCES.get(library, ["."])]
            stem = os.path.splitext(member)[0]
            sources = find_sources(folders, stem, [".c", ".cpp", ".cc", ".s", ".S"])
            if not sources:
                unknown.append(f"{archive}({member})")
            for source in sources:
                relative = os.path.relpath(source, emscripten.root)
                pieces.append(Piece(part_in_emscripten(emscripten, relative), emscripten,
                                    relative, "skelvane.wasm"))
            continue
        # CMake names an object after its source file: fg_geometry.c.o
        source_name = os.path.basename(member or archive)[: -len(".o")]
        for tree, folders in ((skelvane, ["src", "web"]), (freeglut, ["src"])):
            sources = find_sources([os.path.join(tree.root, folder) for folder in folders],
                                   source_name, [""])
            if sources:
                relative = os.path.relpath(sources[0], tree.root)
                pieces.append(Piece(tree.name, tree, relative, "skelvane.wasm"))
                break
        else:
            unknown.append(f"{archive}({member})" if member else archive)
    return pieces, unknown


def pieces_of_the_script(trees, reads_path):
    emscripten, _, skelvane = trees
    source_folder = os.path.join(emscripten.root, "src") + os.sep
    pieces = []
    with open(reads_path, encoding="utf-8") as reads:
        files = sorted(set(line.strip() for line in reads if line.strip()))
    for path in files:
        if path.startswith(source_folder) and path.endswith(".js"):
            relative = os.path.relpath(path, emscripten.root)
            pieces.append(Piece(part_in_emscripten(emscripten, relative), emscripten, relative,
                                "skelvane.js"))
        elif path.startswith(skelvane.root + os.sep) and path.endswith(".js"):
            pieces.append(Piece("Skelvane", skelvane, os.path.relpath(path, skelvane.root),
                                "skelvane.js"))
        # Anything else is a tool run on the JavaScript (acorn, terser) or data: none of its
        # code goes into skelvane.js.
    return pieces


def notice(part, pieces, emscripten_version):
    tree = pieces[0].tree
    title = f"{part} in Skelvane's web page"
    lines = [title, "=" * len(title), ""]
    into = sorted(set(piece.into for piece in pieces))
    origin = (f"emscripten {emscripten_version} as Debian ships it ({tree.root})"
              if tree.name == "emscripten" else f"{tree.name}'s source, as Debian ships it")
    pasted = (" (emcc's JavaScript compiler pastes a file's code into skelvane.js, and its "
              "optimiser may take unused parts out again)") if "skelvane.js" in into else ""
    lines += textwrap.wrap(
        f"Code from these files of {origin} went into {' and '.join(into)}{pasted}. Their "
        f"copyright and licence, as Debian's copyright file for {tree.name} gives them:", 78)
    sections = {}
    for piece in pieces:
        paragraph = tree.copyright.paragraph_of(piece.source)
        if paragraph is None:
            raise SystemExit(f"web_link.py: {tree.copyright.path} covers no {piece.source}")
        sections.setdefault(id(paragraph), (paragraph, set()))[1].add(piece.source)
    for paragraph, sources in sorted(sections.values(), key=lambda section: min(section[1])):
        lines += ["", "Files:"] + [f"  {source}" for source in sorted(sources)]
        if paragraph.copyright:
            lines += ["Copyright:"] + [f"  {holder}" for holder in paragraph.copyright.split("\n")]
        lines += [f"License: {paragraph.licence}"]
        for text in tree.copyright.texts_of(paragraph):
            lines += ["", text]
    # A tree's own licence file, where there is one, goes whole with the files under its folder.
    own_files = [own for own in tree.own_licences
                 if any(os.path.dirname(own) in ("", os.path.commonpath([own, piece.source]))
                        for piece in pieces)]
    for own in own_files:
        with open(os.path.join(tree.root, own), encoding="utf-8") as file:
            text = file.read().strip("\n")
        lines += ["", f"{part}'s own {os.path.basename(own)} ({own}):", "", text]
    return "\n".join(lines) + "\n"


def write(name, text):
    with open(name, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--emscripten", required=True)
    options.add_argument("--copyright", required=True)
    options.add_argument("--freeglut", required=True)
    options.add_argument("--source", required=True)
    options.add_argument("--version", required=True)
    options.add_argument("command", nargs=argparse.REMAINDER)
    arguments = options.parse_args()
    command = arguments.command[1:] if arguments.command[:1] == ["--"] else arguments.command
    run_link(command)

    emscripten_root = os.path.realpath(arguments.emscripten)
    trees = (
        Tree("emscripten", emscripten_root, Copyright.read(arguments.copyright),
             sorted(os.path.relpath(path, emscripten_root)
                    for name in ("LICENSE*", "COPYRIGHT", "COPYING*")
                    for path in glob.glob(
                        os.path.join(emscripten_root, "system", "lib", "**", name),
                        recursive=True))),
        Tree("freeglut", os.path.realpath(arguments.freeglut),
             Copyright.read(os.path.join(arguments.freeglut, "debian", "copyright")), ["COPYING"]),
        Tree("Skelvane", os.path.realpath(arguments.source), Copyright("", []), []),
    )
    pieces, unknown = pieces_of_the_wasm(trees, linked_objects(MAP))
    if unknown:
        raise SystemExit("web_link.py: linked into skelvane.wasm, but from no source found: " +
                         ", ".join(unknown))
    pieces += pieces_of_the_script(trees, READS)
    with open(os.path.join(emscripten_root, "emscripten-version.txt"), encoding="utf-8") as file:
        emscripten_version = file.read().strip().strip('"')

    for stale in glob.glob("LICENSE*.txt"):
        os.remove(stale)
    files = PAGE + INSTALLING + ["README.txt"]
    licences = []
    licence = os.path.join(arguments.source, "LICENSE")
    if os.path.exists(licence):
        with open(licence, encoding="utf-8") as file:
            write("LICENSE.txt", file.read())
        licences.append(("LICENSE.txt", "Skelvane itself"))
    parts = {}
    for piece in pieces:
        if piece.part != "Skelvane":
            parts.setdefault(piece.part, []).append(piece)
    for part in sorted(parts, key=lambda name: (name != "emscripten", name.lower())):
        name = f"LICENSE-{part}.txt"
        write(name, notice(part, parts[part], emscripten_version))
        sources = ", ".join(sorted(set(os.path.basename(piece.source) for piece in parts[part])))
        into = " and ".join(sorted(set(piece.into for piece in parts[part])))
        licences.append((name, DESCRIPTIONS.get(part, f"{sources}, in {into}")))
    files += [name for name, _ in licences]

    width = max(len(name) for name, _ in licences) + 2
    listing = "".join(f"  {name.ljust(width)}{what}\n" for name, what in licences)
    title = f"Skelvane {arguments.version} for the web"
    template = os.path.join(arguments.source, "data", "web", "README.txt")
    with open(template, encoding="utf-8") as file:
        readme = file.read()
    for key, value in {"title": title, "title_rule": "=" * len(title),
                       "version": arguments.version, "emscripten_version": emscripten_version,
                       "licences": listing.rstrip("\n")}.items():
        readme = readme.replace(f"@{key}@", value)
    write("README.txt", readme)
    write(MANIFEST, "".join(f"{name}\n" for name in sorted(files)))


if __name__ == "__main__":
    main()
