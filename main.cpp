#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "audio_output.h"
#include "generator.h"

namespace {

// Until the window exists, errors go to the terminal.
class ConsoleWindow : public OutputWindow {
public:
    void* WindowHandle() override { return nullptr; }
    void ShowError(const std::string& message) override
    {
        std::cerr << ErrorBoxText(message) << '\n';
    }
};

class ConsoleShell : public ProgramShell {
public:
    void ShowVersionError(const std::string& text) override { std::cerr << text << '\n'; }
    [[noreturn]] void Exit(int code) override { std::exit(code); }
};

constexpr auto kDemoLength = std::chrono::seconds(4);

} // namespace

int main()
{
    ConsoleShell shell;
    ConsoleWindow window;
    BASS_Handle stream = 0;

    VersionCheck(shell);
    StopSequence();
    if (!OpenSequence(window, stream))
        return 1;
    Phase = 0.0;
    Frequency = 1000.0;
    AmplitudePercent = 50;
    ApplyAmplitudeRule();
    if (!PlaybackStart(window, stream))
        return 1;
    std::cout << "nfgen: 1000 Hz at 50 % on the default sound device\n";
    std::this_thread::sleep_for(kDemoLength);
    return 0;
}
