#include "web/page_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>

std::string switchOf(char key)
{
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
    if (!shown.is_array()) return {};
    return {shown[0], shown[1], shown[2], shown[3], shown[4]};
}

void expectSwitchesShown(PageRun& page, const facts::Switches& on)
{
    for (const facts::SwitchKey& k : facts::switchKeys) {
        const SwitchShown shown = switchShown(page, k.lower);
        SCOPED_TRACE(std::string("the switch of ") + k.lower);
        std::string name = shown.name;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        ASSERT_EQ(name.rfind(k.name, 0), 0u) << "names what it switches, first: " << shown.name;
        EXPECT_EQ(shown.pressed, on[k.flips] ? "true" : "false") << shown.name;
        EXPECT_EQ(shown.word, on[k.flips] ? "on" : "off") << "the words a visitor reads";
    }
}
