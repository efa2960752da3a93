#pragma once

// The page's switches as the page suites read them: one for each of the program's switches
// (facts::switchKeys), each a button that types its key.

#include <initializer_list>
#include <string>

#include "facts/program_facts.h"
#include "web/browser_launcher.h"

// The switch of a key: the page's button that types it.
std::string switchOf(char key);

// What a switch shows and says: its name (what a screen reader reads), its state as the words a
// visitor reads and as aria-pressed, its shortcut, whether it can be worked.
struct SwitchShown {
    std::string name;
    std::string word;
    std::string pressed;
    std::string shortcut;
    bool disabled = true;
};

SwitchShown switchShown(PageRun& page, char key);

// Whether a switch's name says what it switches first, as the facts word it: read as words, not as
// a key letter that a screen reader takes for "a".
bool namesWhatItSwitches(const std::string& name, const facts::SwitchKey& key);

// Expects each switch named by what it switches, first, and showing the state it should, in words
// and in aria-pressed; a fatal failure ends it, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void expectSwitchesShown(PageRun& page, const facts::Switches& on);

// Steps two pages together by each of these numbers of frames in turn and holds their frames to
// each other: the same switches, the same pictures, trails and all. A fatal failure ends it.
void expectTheSameFrames(PageRun& one, PageRun& other, std::initializer_list<int> steps);
