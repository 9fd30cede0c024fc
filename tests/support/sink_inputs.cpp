/*
 * Runs pactl and picks its text output apart line by line. A stream's heading opens a new entry,
 * and the indented lines after it fill that entry until the next heading. The lookups by name list
 * everything afresh on each call, so they show the server's state at that moment.
 */
#include "sink_inputs.h"

#include <cstdlib>
#include <sstream>

#include "child_process.h"

std::vector<StreamProperties> listedStreams()
{
    std::istringstream listing(outputOf("/usr/bin/pactl", {"list", "sink-inputs"}));
    std::vector<StreamProperties> streams;
    std::string line;
    while (std::getline(listing, line)) {
        if (line.starts_with("Sink Input #")) {
            streams.emplace_back();
            // The heading's fixed text is 12 characters long: "Sink Input #74" leaves "74".
            streams.back()["number"] = line.substr(12);
            continue;
        }
        // pactl's headings, once indented: "Sink: 74", and the sample format
        // ("float32le 2ch 48000Hz") under the one heading that begins with "Sample".
        const size_t colon = line.find(": ");
        // Lines before the first stream have no entry to go to.
        if (!streams.empty() && colon != std::string::npos) {
            if (line.starts_with("\tSink: "))
                streams.back()["sink"] = line.substr(colon + 2);
            else if (line.starts_with("\tSample "))
                streams.back()["format"] = line.substr(colon + 2);
        }
        // Properties stand indented twice, as  key = "value".
        const size_t equals = line.find(" = \"");
        if (streams.empty() || !line.starts_with("\t\t") || equals == std::string::npos ||
            !line.ends_with('"'))
            continue;
        const std::string key = line.substr(2, equals - 2);
        streams.back()[key] = line.substr(equals + 4, line.size() - equals - 5);
    }
    return streams;
}

StreamProperties listedStream(const std::string& name)
{
    for (const StreamProperties& stream : listedStreams()) {
        const auto found = stream.find("media.name");
        if (found != stream.end() && found->second == name)
            return stream;
    }
    return {};
}

std::string sinkFormat(const std::string& sink)
{
    std::istringstream listing(outputOf("/usr/bin/pactl", {"list", "sinks"}));
    std::string line;
    // Holds from one name line to the next, so the sample line taken is the one listed under the
    // wanted sink.
    bool named = false;
    while (std::getline(listing, line)) {
        if (line.starts_with("\tName: "))
            named = line.substr(7) == sink;
        else if (named && line.starts_with("\tSample "))
            return line.substr(line.find(": ") + 2);
    }
    return {};
}

uint32_t rateOf(const std::string& format)
{
    const size_t blank = format.rfind(' ');
    if (blank == std::string::npos)
        return 0;
    // strtoul stops at the first character that is no digit, so "48000Hz" gives 48000.
    return static_cast<uint32_t>(std::strtoul(format.c_str() + blank + 1, nullptr, 10));
}
