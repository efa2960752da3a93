#include "web/screen_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string_view>

#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/wait_until.h"
#include "harness/x_client.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Each comes up in a fraction of a second here; a machine busy with other tests may take longer.
constexpr double startSeconds = 20.0;

// What Orca says once it reads the screen, before anything else.
constexpr const char* onAtStart = "SPEECH OUTPUT: 'Screen reader on.'";

const Clock::time_point madeAt = Clock::now();

// The session bus's address, as dbus-daemon prints it, a line on its standard output.
std::string readLine(int fd, double timeoutSeconds)
{
    std::string text;
    const auto start = Clock::now();
    while (text.find('\n') == std::string::npos) {
        const double left = timeoutSeconds - secondsSince(start);
        if (left <= 0) return {};
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(left * 1000) + 1);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return {};
        std::array<char, 256> buffer{};
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

// The lines of Orca's log that begin an entry: a time of day, then what it is.
const std::regex entry(R"(^\d\d:\d\d:\d\d\.\d+ - (.*)$)");
// An utterance; a key's echo has a space before its settings.
const std::regex utterance(R"(^SPEECH OUTPUT: '(.*)' ?\{.*\}$)");
// An event of text inserted, as Orca logs it: where it went, then the text's start and length
// and the text itself (with or without spaces after the commas).
const std::regex insertion(R"(object:text-changed:insert.*? \((\d+), ?(\d+), ?(.*)$)");

// The first `characters` characters of UTF-8 text.
std::string leading(const std::string& text, std::size_t characters)
{
    std::size_t at = 0;
    for (std::size_t counted = 0; at < text.size() && counted < characters; ++counted) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U) ++at;
    }
    return text.substr(0, at);
}

// The text an entry says was inserted, "" if it tells of no insertion.
std::string insertedBy(const std::string& entry)
{
    std::smatch match;
    if (!std::regex_search(entry, match, insertion)) return {};
    return leading(match[3], static_cast<std::size_t>(std::stoul(match[2])));
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.rfind(start, 0) == 0;
}

// Each entry of the log, its continuation lines (indented) joined to it.
std::vector<std::string> entriesOf(const std::string& log)
{
    std::vector<std::string> entries;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch match;
        if (std::regex_match(line, match, entry)) {
            entries.push_back(match[1]);
        } else if (!entries.empty()) {
            const std::size_t text = line.find_first_not_of(' ');
            if (text != std::string::npos) entries.back() += " " + line.substr(text);
        }
    }
    return entries;
}

std::vector<std::string> matchesOf(const std::string& log, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (const std::string& e : entriesOf(log)) {
        std::smatch match;
        if (std::regex_match(e, match, pattern)) found.push_back(match[1]);
    }
    return found;
}

}  // namespace

ScreenReader::ScreenReader()
{
    if (!start() && failure_.empty()) failure_ = "the screen reader did not start";
}

ScreenReader::~ScreenReader()
{
    // Orca first, then what it spoke through and read from; its log ends with it.
    orca_.reset();
    if (reader_.joinable()) reader_.join();
    if (terminal_ >= 0) ::close(terminal_);
    speech_.reset();
    accessibilityBus_.reset();
    bus_.reset();
}

bool ScreenReader::start()
{
    if (folder_.path().empty()) {
        failure_ = "no folder for the screen reader";
        return false;
    }
    namespace fs = std::filesystem;
    const std::string home = folder_.file("home");
    const std::string runtime = folder_.file("run");
    const std::string speechConfig = folder_.file("speech-dispatcher");
    for (const std::string& made : {home, runtime, speechConfig, folder_.file("orca")}) {
        std::error_code failed;
        fs::create_directories(made, failed);
        if (failed) {
            failure_ = "cannot make " + made;
            return false;
        }
    }
    chmod(runtime.c_str(), 0700);
    const FileDescriptor services(open(folder_.file("services.log").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // A home, a runtime folder and settings of its own: nothing of the user's is read or changed.
    std::vector<std::string> environment{
        "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_CACHE_HOME=" + home + "/.cache", "XDG_DATA_HOME=" + home + "/.local/share",
        "GSETTINGS_BACKEND=memory", "LANG=C.UTF-8", "DBUS_SESSION_BUS_ADDRESS"};

    std::array<int, 2> address{-1, -1};
    if (pipe2(address.data(), O_CLOEXEC) != 0) {
        failure_ = "no pipe for the session bus";
        return false;
    }
    {
        const FileDescriptor reading(address[0]);
        const FileDescriptor writing(address[1]);
        bus_ = std::make_unique<ChildProcess>(
            Command{{"dbus-daemon", "--session", "--nofork", "--print-address=1"}, environment},
            writing.get(), services.get());
        sessionBus_ = bus_->started() ? readLine(reading.get(), startSeconds * machinePatience())
                                      : "";
    }
    if (sessionBus_.empty()) {
        failure_ = "the session bus gave no address: " + readFile(folder_.file("services.log"));
        return false;
    }
    environment.back() = "DBUS_SESSION_BUS_ADDRESS=" + sessionBus_;

    // The accessibility bus, whose address it puts on the X display's root window too, and the
    // registry it starts on demand.
    accessibilityBus_ = std::make_unique<ChildProcess>(
        Command{{ACCESSIBILITY_BUS_LAUNCHER, "--launch-immediately"}, environment},
        services.get(), services.get());

    // Speech to the dummy module, which still wants an audio output: ALSA's null device.
    const std::string socket = runtime + "/speechd.sock";
    std::ofstream(speechConfig + "/speechd.conf")
        << "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\n"
        << "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
        << "LogDir \"" << folder_.path() << "\"\n";
    speech_ = std::make_unique<ChildProcess>(
        Command{{"speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir",
                 speechConfig, "--communication-method", "unix_socket", "--socket-path", socket},
                environment},
        services.get(), services.get());
    if (!waitUntil([&] { return fs::exists(socket); }, startSeconds * machinePatience(), 0.01)) {
        failure_ = "speech-dispatcher made no socket: " + readFile(folder_.file("services.log"));
        return false;
    }
    environment.push_back("SPEECHD_ADDRESS=unix_socket:" + socket);

    // Orca's log on a terminal, where Python writes it a line at a time, not a block.
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) {
        failure_ = "no pseudo-terminal for Orca";
        return false;
    }
    const FileDescriptor screen(open(ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC));
    // Its launcher asks pgrep for other Orcas: the one first on its PATH looks in its group alone.
    const char* const path = std::getenv("PATH");
    environment.push_back(std::string("PATH=") + ORCA_PATH + ":" + (path != nullptr ? path : ""));
    orca_ = std::make_unique<ChildProcess>(
        Command{{"orca", "--user-prefs", folder_.file("orca"), "--debug-file=/dev/stdout"},
                environment},
        screen.get(), screen.get());
    const int terminal = terminal_;
    reader_ = std::thread([this, terminal] { readLog(terminal); });
    const bool on = waitUntil(
        [&] { return log().find(onAtStart) != std::string::npos || !orca_->isRunning(); },
        startSeconds * machinePatience(), 0.02);
    if (!on || log().find(onAtStart) == std::string::npos) {
        std::ostringstream why;
        why << "Orca did not say it was on (" << orca_->status() << "): " << log().substr(0, 4000)
            << readFile(folder_.file("services.log"));
        failure_ = why.str();
        return false;
    }
    return true;
}

void ScreenReader::readLog(int terminal)
{
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = read(terminal, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        // Once Orca is gone the terminal has no writer left: EIO.
        if (n <= 0) return;
        const std::string_view read(buffer.data(), static_cast<std::size_t>(n));
        const std::lock_guard<std::mutex> held(logLock_);
        log_.append(read);
        // What it says, is sent and is typed: Orca 48 also logs its own chores every two seconds.
        for (const char* activity : {"SPEECH OUTPUT:", "EVENT MANAGER:", "KEYBOARD_EVENT:"}) {
            if (read.find(activity) != std::string_view::npos) lastActivityAt_ = secondsSince(madeAt);
        }
    }
}

std::vector<std::string> ScreenReader::browserEnvironment() const
{
    return {"DBUS_SESSION_BUS_ADDRESS=" + sessionBus_};
}

std::string ScreenReader::log() const
{
    const std::lock_guard<std::mutex> held(logLock_);
    return log_;
}

std::vector<std::string> ScreenReader::said() const
{
    return matchesOf(log(), utterance);
}

std::vector<std::string> ScreenReader::statusInsertions(const std::string& id) const
{
    // Orca describes the element an event came from as it takes the event up: Orca 43 in the
    // entry that names the event and its text, Orca 48 in one after the entry that takes it from
    // its queue (the events still arriving may log theirs in between).
    const std::regex named("role='status bar'.* attributes='([^']*, )?id:" + id + "(,|')");
    std::vector<std::string> inserted;
    std::string takenUp;  // what the event last taken from the queue inserted, if anything
    for (const std::string& e : entriesOf(log())) {
        if (startsWith(e, "EVENT MANAGER: Dequeued ")) {
            takenUp = insertedBy(e);
        } else if (startsWith(e, "OBJECT EVENT: object:text-changed:insert") &&
                   std::regex_search(e, named)) {
            inserted.push_back(insertedBy(e));
        } else if (startsWith(e, "EVENT SOURCE:")) {
            if (!takenUp.empty() && std::regex_search(e, named)) inserted.push_back(takenUp);
            takenUp.clear();
        }
    }
    return inserted;
}

bool ScreenReader::waitForQuiet(double quietSeconds, double mostSeconds) const
{
    // From now: what was asked of it just before may not have reached it yet.
    const double from = secondsSince(madeAt);
    return waitUntil(
        [&] {
            const std::lock_guard<std::mutex> held(logLock_);
            return secondsSince(madeAt) - std::max(from, lastActivityAt_) >= quietSeconds;
        },
        mostSeconds, 0.05);
}

DisplayKeyboard::DisplayKeyboard() : client_(std::make_unique<XClient>()) {}

DisplayKeyboard::~DisplayKeyboard() = default;

bool DisplayKeyboard::connected() const
{
    return client_->connected();
}

bool DisplayKeyboard::takeTheShownWindow()
{
    Window shown = 0;
    long largest = 0;
    for (const Window w : client_->newTopLevelWindows()) {
        const Size size = client_->sizeOf(w);
        const long area = static_cast<long>(size.width) * size.height;
        if (client_->isViewable(w) && area > largest) {
            shown = w;
            largest = area;
        }
    }
    if (shown == 0 || !client_->adopt(shown)) return false;
    // Once: the browser takes every focus given its window as a new visit to it, and its page
    // loses the keyboard's place.
    XSetInputFocus(client_->display(), shown, RevertToParent, CurrentTime);
    XSync(client_->display(), False);
    return true;
}

void DisplayKeyboard::type(const std::string& key, bool shift) const
{
    Display* display = client_->display();
    std::vector<KeyCode> keys;
    if (shift) keys.push_back(XKeysymToKeycode(display, XK_Shift_L));
    keys.push_back(XKeysymToKeycode(display, XStringToKeysym(key.c_str())));
    for (const KeyCode k : keys) XTestFakeKeyEvent(display, k, True, CurrentTime);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) XTestFakeKeyEvent(display, *k, False, CurrentTime);
    XSync(display, False);
}
