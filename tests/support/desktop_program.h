// The program that the desktop tests run, and where they keep what they made.
#pragma once

#include <string>

// The one that NFGEN_PROGRAM names (an installed or unpacked one), or `built`.
std::string programUnderTest(const std::string& built);

// `name` in the folder that NFGEN_ARTIFACTS names, or in `folder`; the folder is made.
std::string artifact(const std::string& folder, const std::string& name);

// A part of a window or of the screen, in pixels.
struct Area {
    int left;
    int top;
    int width;
    int height;
};

// As X's tools and ImageMagick take it: WIDTHxHEIGHT+LEFT+TOP.
std::string geometryOf(const Area& area);

// Lets `milliseconds` pass, for the program and the sound to get on.
void wait(int milliseconds);
