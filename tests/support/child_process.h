// Test programs run as processes of their own, read line by line and waited for.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct Child {
    pid_t pid = -1;
    int output = -1; // read end of its standard output
};

// Starts `program` with the test's environment, changed by `environment` (an empty value
// removes the variable), its standard output to a pipe, and its standard error as well if
// `withErrors`. It gets SIGTERM should the test end before it.
Child spawnChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment = {},
                 bool withErrors = false);

// Its next line of output; empty once it ended without one.
std::string nextLine(const Child& child);

// All it writes from here on, empty lines included, until it ends.
std::string restOfOutput(const Child& child);

struct LineFilter {
    std::string upTo = {};     // the last line to read; empty: read to the end
    std::string skipping = {}; // lines that begin with it are left out
};

// Its lines of output as `filter` picks them.
std::vector<std::string> linesOf(const Child& child, const LineFilter& filter = {});

// Its wait status; a child still running after five seconds is killed and fails the test.
int waitFor(Child& child);

// Asks it to end (SIGTERM) and waits for it, as waitFor does.
int endChild(Child& child);

// Runs `program` with the test's own standard output and error, and returns its exit code once
// it ended, however long that takes; -1 if it could not start or was ended by a signal.
int runToEnd(const std::string& program, const std::vector<std::string>& arguments);

// Runs `program` to its end and returns its standard output; a failure to run or a non-zero
// exit fails the test.
std::string outputOf(const std::string& program, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment = {});
