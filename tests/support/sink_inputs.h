// The streams that the sound server plays, as `pactl list sink-inputs` shows them to the
// desktop's sound settings (pavucontrol, GNOME's), on PulseAudio and on PipeWire alike.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Each stream's properties (application.name, media.name, node.latency, ...), key to value,
// and what pactl lists above them: its number ("number"), its sink's ("sink") and the format
// that the server agreed with it ("format", such as "float32le 2ch 48000Hz").
using StreamProperties = std::map<std::string, std::string>;
std::vector<StreamProperties> listedStreams();

// The stream whose media.name is `name`; empty if none is listed.
StreamProperties listedStream(const std::string& name);

// The sample format of the sink named `sink` as the server lists it ("float32le 2ch 48000Hz"):
// the rate at which the sound card itself takes its frames; empty if it is not listed.
std::string sinkFormat(const std::string& sink);

// The rate of such a format, in Hz: 44100 for "float32le 2ch 44100Hz"; 0 for none.
uint32_t rateOf(const std::string& format);
