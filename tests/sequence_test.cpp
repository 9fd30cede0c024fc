/*
 * Runs the output's start, stop and version check against a double of the BASS library and
 * compares the calls that reach it. Each test first resets the double with the results it is to
 * give, then runs a sequence with a recording window or shell, and last reads the double's log.
 * The log is shared by the whole process, so a reset has to come before each sequence.
 */
#include <gtest/gtest.h>

#include "audio_output.h"
#include "bass_double.h"
#include "generator.h"

namespace {

using bass_double::Call;
using Names = std::vector<std::string>;

// Only its address matters: it serves as the window handle that has to turn up again among
// BASS_Init's arguments.
int windowTag;

class RecordingWindow : public OutputWindow {
public:
    void* WindowHandle() override { return &windowTag; }
    void ShowErrorBox(const std::string& text) override
    {
        boxes.push_back(text);
        // A copy of the log as it stands when the box appears, so that calls made before the box
        // can be told from calls made after it.
        callsBeforeBox.push_back(bass_double::callNames());
    }
    std::vector<std::string> boxes;
    std::vector<Names> callsBeforeBox;
};

// What the desktop's version box does once dismissed: nothing of the command runs after it.
struct ProgramEnded {};

class RecordingShell : public ProgramShell {
public:
    [[noreturn]] void ShowVersionError(const std::string& text) override
    {
        boxes.push_back(text);
        // The function may not return, so the exception leaves VersionCheck in place of the
        // process's end.
        throw ProgramEnded{};
    }
    std::vector<std::string> boxes;
};

// Opening and starting the output, as the window's start does after the stop sequence (the
// window's own tests check that order).
bool openAndPlay(OutputWindow& window, BASS_Handle& stream)
{
    // A failed open short-circuits the start, so one failure gives one box.
    return OpenSequence(window, stream) && PlaybackStart(window, stream);
}

TEST(Sequences, OpenAndPlayPassTheFixedFormatAndTheWindow)
{
    bass_double::reset({.stream = 0x77});
    RecordingWindow window;
    // Neither 0 nor a handle that the double gives out, so a handle left untouched can be told
    // from one overwritten.
    BASS_Handle stream = 5;

    ASSERT_TRUE(openAndPlay(window, stream));
    EXPECT_EQ(stream, 0x77u);
    EXPECT_TRUE(window.boxes.empty());
    const std::vector<Call> expected{
        {"BASS_Init", {uintptr_t(-1), 44100, 0, uintptr_t(&windowTag), 0}},
        {"BASS_StreamCreate", {44100, 2, 0, uintptr_t(&SineStreamProc), 0}},
        {"BASS_ChannelPlay", {0x77, 0}},
    };
    EXPECT_EQ(bass_double::calls(), expected);
}

// `calls` ends with the call that fails; the test itself appends BASS_ErrorGetCode. `streamAfter`
// is 5 where the start ends before a stream is created, 0 where creating it fails, and the new
// handle where only playing fails.
struct Failure {
    const char* name;
    bass_double::Script script;
    std::string box;
    BASS_Handle streamAfter;
    Names calls;
};

void PrintTo(const Failure& f, std::ostream* os)
{
    *os << f.name;
}

class FailureTest : public testing::TestWithParam<Failure> {};

// Each failure shows its text with the code fetched right after the failed call, and ends the
// start there.
TEST_P(FailureTest, ShowsTheErrorWithTheLibraryCodeAndGoesNoFurther)
{
    const Failure& f = GetParam();
    bass_double::reset(f.script);
    RecordingWindow window;
    BASS_Handle stream = 5;

    EXPECT_FALSE(openAndPlay(window, stream));
    // An assertion, because front() below needs at least one box.
    ASSERT_EQ(window.boxes, std::vector<std::string>{f.box});
    EXPECT_EQ(stream, f.streamAfter);
    Names withCode = f.calls;
    withCode.push_back("BASS_ErrorGetCode");
    // The code was already fetched when the box appeared; the next check shows that no call
    // followed the box.
    EXPECT_EQ(window.callsBeforeBox.front(), withCode);
    EXPECT_EQ(bass_double::callNames(), withCode);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, FailureTest,
    testing::Values(
        Failure{"InitFails",
                {.initError = 23},
                "Default-Soundkarte kann nicht gestartet werden!\r\n(error code: 23)",
                5,
                {"BASS_Init"}},
        Failure{"CreateFails",
                {.createError = 6},
                "User-Stream kann nicht angelegt werden!\r\n(error code: 6)",
                0,
                {"BASS_Init", "BASS_StreamCreate"}},
        Failure{"PlayFails",
                {.playError = 5, .stream = 9},
                "Wiedergabe kann nicht gestartet werden.\r\n(error code: 5)",
                9,
                {"BASS_Init", "BASS_StreamCreate", "BASS_ChannelPlay"}}),
    [](const auto& info) { return info.param.name; });

TEST(Sequences, StopSequenceStopsThenFrees)
{
    bass_double::reset();
    StopSequence();
    EXPECT_EQ(bass_double::callNames(), (Names{"BASS_Stop", "BASS_Free"}));
}

TEST(Sequences, VersionCheckPassesEveryRevisionOfVersionTwoThree)
{
    for (uint32_t version : {BASS_VERSION_2_3, 0x02030A1Fu, 0x0203FFFFu}) {
        bass_double::reset({.version = version});
        RecordingShell shell;
        EXPECT_NO_THROW(VersionCheck(shell));
        EXPECT_TRUE(shell.boxes.empty());
    }
}

// The exit code and the nested boxes are the process tests' part (window_process_test).
TEST(Sequences, AnotherVersionShowsTheVersionBoxAndEndsThere)
{
    // The version sits in the upper 16 bits: 0x00000203 has the right digits in the lower half and
    // must still be refused.
    for (uint32_t version : {0x02040000u, 0x00000203u, 0x01030000u, 0u}) {
        bass_double::reset({.version = version});
        RecordingShell shell;
        EXPECT_THROW(VersionCheck(shell), ProgramEnded) << std::hex << version << " passed";
        EXPECT_EQ(shell.boxes, std::vector<std::string>{"Falsche Version der BASS.dll geladen!"});
        EXPECT_EQ(bass_double::callNames(), std::vector<std::string>{"BASS_GetVersion"});
    }
}

} // namespace
