#include "frames/native_frames.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

#include "harness/child_process.h"
#include "harness/file_descriptor.h"
#include "harness/files.h"
#include "harness/wait_until.h"

namespace {

// How long the recorded run may take on a busy machine.
constexpr double recordingSeconds = 120.0;

// A binary PPM as the recorder writes it; an empty frame while it is not wholly written.
Frame readPpm(const std::string& path)
{
    return portablePixmap(readFile(path));
}

std::string framePath(const TemporaryFolder& folder, int number)
{
    std::array<char, 32> name{};
    // Padded to five digits: frame 7 is frame-00007.ppm.
    std::snprintf(name.data(), name.size(), "frame-%05d.ppm", number);
    return folder.file(name.data());
}

}  // namespace

NativeRecording::NativeRecording(int count, int scale) : count_(count)
{
    if (folder_.path().empty()) {
        failure_ = "no temporary folder for the frames";
        return;
    }
    const FileDescriptor log(
        open(folder_.file("program.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ChildProcess program(recordingCommand(folder_.path(), count, scale), log.get(), log.get());
    // The last frame is whole once it reads as one; the program goes on drawing meanwhile.
    const bool done = waitUntil([&] { return frame(count).width() > 0 || !program.isRunning(); },
                                recordingSeconds * machinePatience(), 0.02);
    program.end();
    if (!done || frame(count).width() == 0) {
        failure_ = "the program did not show " + std::to_string(count) +
                   " frames: " + readFile(folder_.file("program.log"));
    }
}

Frame NativeRecording::frame(int number) const
{
    // A file that does not exist reads as an empty frame, of width 0.
    return readPpm(framePath(folder_, number));
}

Command recordingCommand(const std::string& folder, int count, int scale)
{
    std::string preload = FRAME_RECORDER;
    if (scale != 1) preload += std::string(" ") + WINDOW_SCALER;
    return {{SKELVANE_EXECUTABLE},
            {"LD_PRELOAD=" + preload, "SKELVANE_FRAME_DIR=" + folder,
             "SKELVANE_FRAME_LIMIT=" + std::to_string(count),
             "SKELVANE_WINDOW_SCALE=" + std::to_string(scale)}};
}

NativeFrames recordNativeFrames(int count, int scale)
{
    NativeFrames recorded;
    const NativeRecording recording(count, scale);
    recorded.failure = recording.failure();
    for (int number = 1; number <= recording.count(); ++number) {
        recorded.frames.push_back(recording.frame(number));
    }
    return recorded;
}
