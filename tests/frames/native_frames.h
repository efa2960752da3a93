#pragma once

#include <string>
#include <vector>

#include "harness/child_process.h"
#include "harness/frame.h"
#include "harness/temporary_folder.h"

// The Linux build's own frames, read back just before each buffer swap by the frame recorder
// (tools/frame_dump.cpp) preloaded into it, on the tests' X display: frames[n - 1] is the n-th
// frame it showed. `scale` multiplies the window's size, as a screen of that density would.
struct NativeFrames {
    std::vector<Frame> frames;
    std::string failure;  // empty if all were recorded
};

NativeFrames recordNativeFrames(int count, int scale = 1);

// The program run with the recorder preloaded, keeping its first `count` frames in `folder`.
Command recordingCommand(const std::string& folder, int count, int scale = 1);

// The same recording kept on disk and read a frame at a time, for a search through a whole turn.
class NativeRecording {
public:
    NativeRecording(int count, int scale = 1);
    NativeRecording(const NativeRecording&) = delete;
    NativeRecording& operator=(const NativeRecording&) = delete;
    NativeRecording(NativeRecording&&) = delete;
    NativeRecording& operator=(NativeRecording&&) = delete;

    [[nodiscard]] const std::string& failure() const { return failure_; }
    [[nodiscard]] int count() const { return failure_.empty() ? count_ : 0; }
    [[nodiscard]] Frame frame(int number) const;  // the n-th, from 1

private:
    TemporaryFolder folder_;
    int count_;
    std::string failure_;
};
