#pragma once

// What a build's zip owes the parts linked into it, for the Windows zip and the web page alike:
// the link map read into parts, each part's terms looked up, each notice held to the zip's
// licence files, Debian's licence texts read from a copyright file.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

// One object file the link took: an archive's member, or an object (or a script) given whole.
struct LinkedPart {
    std::string archive;  // file name of the archive, of the object itself, or a script's path
    std::string member;   // empty for one given whole
};

// Where a part's terms are met: the zip's file holding its notice and a phrase of that notice;
// no file where the terms ask nothing of a binary.
struct Terms {
    std::string licenceFile;
    std::string phrase;
};

// The terms of a part, as the Debian copyright files of the packages that ship it give them:
// false for a part nobody has read the terms of.
using TermsOf = std::function<bool(const LinkedPart&, std::vector<Terms>&)>;

// The parts a GNU ld map names (--Map): archive members, then the objects it loaded.
std::vector<LinkedPart> partsOfGnuLinkMap(const std::string& map);
// The parts wasm-ld's map names (--print-map): a line for each input section.
std::vector<LinkedPart> partsOfWasmLinkMap(const std::string& map);

// Expects every part's terms read and each notice in its file of the folder; fails naming every
// part, linked into `into`, whose terms nobody has read.
void expectNoticesFor(const std::vector<LinkedPart>& parts, const TermsOf& termsOf,
                      const std::filesystem::path& folder, const std::string& into);

// That licence's text in a Debian copyright file (each line indented by one space, " ." a blank
// line), its lines ended by lineEnd: the paragraph of its own that holds it, else the first that
// covers files with it; empty if none has it.
std::string debianLicenceText(const std::string& copyright, const std::string& licence,
                              const std::string& lineEnd);

// Expects the folder's README.txt to list each of its LICENSE files (a line "  NAME ..."), and
// at least this many of them.
void expectReadmeNamesEveryLicence(const std::filesystem::path& folder, std::size_t atLeast);

bool oneOf(const std::string& name, const std::set<std::string>& names);
