#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "frames/native_frames.h"
#include "harness/child_process.h"
#include "harness/temporary_folder.h"
#include "harness/wait_until.h"

namespace {

constexpr double programSeconds = 30.0;

// A frame lost would leave whoever waits for it waiting: the recorder ends the program instead.
TEST(FrameRecorder, AFrameItCannotKeepEndsTheProgramSayingWhich)
{
    const TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // A file where the frames' folder should be: not even root can write a frame into it.
    const std::string notAFolder = folder.file("frames");
    std::ofstream(notAFolder).put('\n');
    const Finished run =
        runToExit(recordingCommand(notAFolder, 3), programSeconds * machinePatience());
    EXPECT_EQ(run.status, ExitStatus::exitedWith(1)) << run.status;
    const std::string said =
        "frame_dump: cannot keep " + notAFolder + "/frame-00001.ppm: Not a directory\n";
    EXPECT_NE(run.standardError.find(said), std::string::npos) << run.standardError;
}

}  // namespace
