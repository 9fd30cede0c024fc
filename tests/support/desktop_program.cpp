/*
 * Lets environment variables override the program and folder that a caller names, and formats
 * areas and sleeps for it.
 */
#include "desktop_program.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

std::string programUnderTest(const std::string& built)
{
    const char* chosen = std::getenv("NFGEN_PROGRAM");
    return chosen != nullptr ? chosen : built;
}

std::string artifact(const std::string& folder, const std::string& name)
{
    const char* chosen = std::getenv("NFGEN_ARTIFACTS");
    const std::filesystem::path where = chosen != nullptr ? chosen : folder;
    // Missing parent folders are made too; an existing folder is no error.
    std::filesystem::create_directories(where);
    return (where / name).string();
}

// 640 by 480 at left 10, top -5 gives 640x480+10+-5.
std::string geometryOf(const Area& area)
{
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
           std::to_string(area.left) + "+" + std::to_string(area.top);
}

void wait(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
