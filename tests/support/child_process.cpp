#include "child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

extern char** environ;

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

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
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
    if (withErrors)
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    Child child;
    pid_t pid = -1;
    const int failure = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    EXPECT_EQ(failure, 0) << "cannot start " << program << ": " << strerror(failure);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    // Without a child the pid stays -1, which waitFor leaves alone.
    if (failure == 0)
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
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string outputOf(const std::string& program, const std::vector<std::string>& arguments)
{
    Child child = spawnChild(program, arguments);
    std::string output;
    char buffer[4096];
    ssize_t got;
    while ((got = read(child.output, buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<size_t>(got));
    const int status = waitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << program << " " << (arguments.empty() ? "" : arguments.front()) << " failed, status "
        << status;
    return output;
}
