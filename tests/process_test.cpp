// The real library in a process of its own: how such a process ends, and what it gets when no
// sound server can be reached.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Child {
    pid_t pid = -1;
    int output = -1; // read end of its standard output
};

// Runs the tone player with the test's environment, changed by `environment` (an empty value
// removes the variable).
Child spawn(const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment = {})
{
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
        const std::string variable = *v;
        if (!environment.contains(variable.substr(0, variable.find('='))))
            variables.push_back(variable);
    }
    for (const auto& [name, value] : environment) {
        if (!value.empty())
            variables.push_back(name + "=" + value);
    }

    std::vector<char*> argv{const_cast<char*>(TONE_PLAYER)};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    Child child;
    EXPECT_EQ(posix_spawn(&child.pid, TONE_PLAYER, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    child.output = pipe_ends[0];
    return child;
}

// Its first line of output; empty once it ended without one.
std::string firstLine(const Child& child)
{
    std::string line;
    char c;
    while (read(child.output, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// Its wait status; a child still running after five seconds is killed and fails the test.
int waitFor(Child& child)
{
    int status = 0;
    for (int tries = 0; tries < 500; ++tries) {
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            close(child.output);
            return status;
        }
        usleep(10000);
    }
    ADD_FAILURE() << "the child did not end";
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    close(child.output);
    return status;
}

TEST(Process, EndsWithItsOwnExitCodeWhileAToneStillPlays)
{
    for (int run = 0; run < 5; ++run) {
        Child child = spawn({"play", "300", "7"});
        EXPECT_EQ(firstLine(child), "playing");
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status)) << "run " << run << ": ended by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 7) << "run " << run;
    }
}

TEST(Process, EndsOnTerminationSignalsWhileATonePlays)
{
    for (int signal : {SIGTERM, SIGINT}) {
        Child child = spawn({"hold"});
        ASSERT_EQ(firstLine(child), "playing");
        ASSERT_EQ(kill(child.pid, signal), 0);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal) << " did not end it";
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

TEST(Process, InitFailsWithACodeWhenNoSoundServerAnswers)
{
    char folder[] = "/tmp/nfgen-no-server-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // Every driver in SDL's own order: the servers' drivers pointed at a folder where nothing
    // listens, ALSA at a configuration without a card.
    const std::string none = std::string(folder) + "/none";
    Child child = spawn({"play", "0", "0"}, {{"XDG_RUNTIME_DIR", folder},
                                             {"PIPEWIRE_RUNTIME_DIR", folder},
                                             {"PULSE_SERVER", "unix:" + none},
                                             {"ALSA_CONFIG_PATH", none},
                                             {"SDL_AUDIODRIVER", ""}});
    const std::string line = firstLine(child);
    const int status = waitFor(child);
    rmdir(folder);
    EXPECT_EQ(line, "init failed 3");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

} // namespace
