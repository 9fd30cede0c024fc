#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "target_emulator.h"

extern char** environ;

namespace {

// The program's name, then its arguments, then the null that ends them, as exec takes them.
std::vector<char*> argumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The same through the emulator of a cross build, for a program of the build's own
// architecture, which the kernel refuses; empty without an emulator.
std::vector<char*> emulatedArgumentVector(const std::vector<char*>& argv)
{
    if (kTargetEmulator[0] == nullptr)
        return {};
    std::vector<char*> emulated;
    for (const char* const* word = kTargetEmulator; *word != nullptr; ++word)
        emulated.push_back(const_cast<char*>(*word));
    emulated.insert(emulated.end(), argv.begin(), argv.end());
    return emulated;
}

} // namespace

Child spawnChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, bool withErrors)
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

    std::vector<char*> argv = argumentVector(program, arguments);
    std::vector<char*> emulated = emulatedArgumentVector(argv);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    // Said here: once forked, a program that cannot run shows only as exit code 127.
    EXPECT_EQ(access(program.c_str(), X_OK), 0) << "cannot start " << program;
    // Closed on exec: a child that another thread of the test starts meanwhile would hold the
    // write end, and reading this child's output would wait for that one to end.
    int pipe_ends[2];
    EXPECT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    const pid_t parent = getpid();
    Child child;
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec. The child ends with the test, also
        // when a timeout's signal ends the test before it could stop it.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        dup2(pipe_ends[1], STDOUT_FILENO);
        if (withErrors)
            dup2(pipe_ends[1], STDERR_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execve(program.c_str(), argv.data(), envp.data());
        if (errno == ENOEXEC && !emulated.empty())
            execve(emulated.front(), emulated.data(), envp.data());
        _exit(127);
    }
    EXPECT_GT(pid, 0) << "cannot start " << program << ": " << strerror(errno);
    close(pipe_ends[1]);
    // Without a child the pid stays -1, which waitFor leaves alone.
    if (pid > 0)
        child.pid = pid;
    child.output = pipe_ends[0];
    return child;
}

// Its next line of output; empty once it ended without one.
std::string nextLine(const Child& child)
{
    std::string line;
    char c;
    while (read(child.output, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

std::string restOfOutput(const Child& child)
{
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(child.output, buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(got));
    return output;
}

std::vector<std::string> linesOf(const Child& child, const LineFilter& filter)
{
    std::vector<std::string> lines;
    for (std::string line = nextLine(child); !line.empty(); line = nextLine(child)) {
        if (filter.skipping.empty() || !line.starts_with(filter.skipping))
            lines.push_back(line);
        if (line == filter.upTo)
            break;
    }
    return lines;
}

// Its wait status; a child still running after five seconds is killed and fails the test.
int waitFor(Child& child)
{
    int status = 0;
    // kill(-1) would signal every process of the user.
    if (child.pid <= 0) {
        close(child.output);
        return status;
    }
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


int endChild(Child& child)
{
    if (child.pid > 0)
        kill(child.pid, SIGTERM);
    return waitFor(child);
}

int runToEnd(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv = argumentVector(program, arguments);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string outputOf(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment)
{
    Child child = spawnChild(program, arguments, environment);
    const std::string output = restOfOutput(child);
    const int status = waitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << program << " " << (arguments.empty() ? "" : arguments.front()) << " failed, status "
        << status;
    return output;
}
