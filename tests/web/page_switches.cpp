/*
 * Reads the page's switch buttons by running a script in the page, and holds what they show to the
 * state expected. It also steps two pages side by side and compares their pictures.
 */
#include "web/page_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "harness/frame.h"

std::string switchOf(char key)
{
    // Double quotes inside, because switchShown() puts the selector in a single-quoted JavaScript
    // string.
    return std::string("#switches button[data-key=\"") + key + "\"]";
}

SwitchShown switchShown(PageRun& page, char key)
{
    const Json shown = page.evaluate(
        "(() => { const b = document.querySelector('" + switchOf(key) +
        "'); return b && [b.querySelector('.name').textContent, "
        "b.querySelector('.state').innerText,"
        " b.getAttribute('aria-pressed') || '', b.getAttribute('aria-keyshortcuts') || '',"
        " b.disabled]; })()");
    // A missing button gives null, hence empty texts and disabled left true.
    if (!shown.is_array()) return {};
    // The script's array must keep the order of SwitchShown's fields.
    return {shown[0], shown[1], shown[2], shown[3], shown[4]};
}

bool namesWhatItSwitches(const std::string& name, const facts::SwitchKey& key)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only the shown name was lowered, so key.name has to be lower case already.
    return lower.rfind(key.name, 0) == 0;
}

void expectSwitchesShown(PageRun& page, const facts::Switches& on)
{
    for (const facts::SwitchKey& k : facts::switchKeys) {
        const SwitchShown shown = switchShown(page, k.lower);
        SCOPED_TRACE(std::string("the switch of ") + k.lower);
        ASSERT_TRUE(namesWhatItSwitches(shown.name, k))
            << "names what it switches, first: " << shown.name;
        EXPECT_EQ(shown.pressed, on[k.flips] ? "true" : "false") << shown.name;
        EXPECT_EQ(shown.word, on[k.flips] ? "on" : "off") << "the words a visitor reads";
    }
}

// The steps add up: from frame 41, {1, 10, 60} compares at 42, 52 and 112. Both pages must start
// at the same count.
void expectTheSameFrames(PageRun& one, PageRun& other, std::initializer_list<int> steps)
{
    for (const int frames : steps) {
        one.step(frames);
        other.step(frames);
        const PageFrame a = one.captureWithCount();
        const PageFrame b = other.captureWithCount();
        ASSERT_EQ(a.frames, b.frames);
        const Likeness likeness = compare(a.frame, b.frame);
        ASSERT_EQ(likeness.mismatch, "") << "after " << a.frames << " frames";
        EXPECT_EQ(likeness.differing, 0) << "after " << a.frames << " frames";
    }
}
