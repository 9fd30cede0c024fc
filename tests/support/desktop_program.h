// The program that the desktop tests run, and where they keep what they made.
#pragma once

#include <string>

// The one that NFGEN_PROGRAM names (an installed or unpacked one), or `built`.
std::string programUnderTest(const std::string& built);

// `name` in the folder that NFGEN_ARTIFACTS names, or in `folder`; the folder is made.
std::string artifact(const std::string& folder, const std::string& name);

// Lets `milliseconds` pass, for the program and the sound to get on.
void wait(int milliseconds);
