// How long a step takes from the click to the sink, for scripts/measure/latency.sh:
//   step_latency RATE CLICKS COMMAND...
// Records the default sink's monitor natively, with a PipeWire capture stream at RATE (the
// graph's rate), each buffer stamped with the graph time of its cycle (pw_stream_get_time_n).
// Runs COMMAND, the click on "+10" of a playing 1000 Hz tone, CLICKS times a second apart,
// taking CLOCK_MONOTONIC just before each. Then finds where the recording steps from each
// frequency to the next, 10 Hz up, and prints for each click the time from the click to the
// first slot of the new tone at the sink; then the median and the worst, and beside them the
// bound that the graph's cycle sets: a click just after the stream's fill waits one cycle for
// the next fill, whose samples reach the sink a cycle later, less the recorder's own delay.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include "sine_fit.h"

extern char** environ;

namespace {

constexpr double kFirstTone = 1000, kStep = 10;

int64_t monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// A buffer of the recording: its first frame and the graph time of its cycle.
struct Stamp {
    size_t frame;
    int64_t now;
};

struct Recorder {
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    std::vector<int16_t> slots;
    std::vector<Stamp> stamps;
    uint32_t largestBuffer = 0; // frames: the graph's cycle
    int64_t delay = 0;          // the recorder's own, in frames: from the sink to its buffers
};

void process(void* data)
{
    auto* r = static_cast<Recorder*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(r->stream);
    if (buffer == nullptr)
        return;
    pw_time time{};
    pw_stream_get_time_n(r->stream, &time, sizeof time);
    const spa_data& in = buffer->buffer->datas[0];
    const uint32_t size = std::min(in.chunk->size, in.maxsize - in.chunk->offset % in.maxsize);
    const auto* samples = static_cast<const int16_t*>(SPA_PTROFF(in.data, in.chunk->offset, void));
    const size_t count = size / sizeof(int16_t);
    if (in.data != nullptr && r->slots.size() + count <= r->slots.capacity()) {
        r->stamps.push_back({r->slots.size() / 2, time.now});
        r->slots.insert(r->slots.end(), samples, samples + count);
        r->largestBuffer = std::max(r->largestBuffer, static_cast<uint32_t>(count / 2));
        r->delay = time.delay;
    }
    pw_stream_queue_buffer(r->stream, buffer);
}

const pw_stream_events events = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.process = process;
    return e;
}();

bool startRecording(Recorder& r, uint32_t rate, size_t seconds)
{
    r.slots.reserve(static_cast<size_t>(rate) * 2 * seconds);
    r.stamps.reserve(seconds * 1000);
    r.loop = pw_thread_loop_new("recorder", nullptr);
    // A cycle longer than any player's, so that the recorder leaves the graph's to them.
    const std::string latency = "4096/" + std::to_string(rate);
    r.stream = pw_stream_new_simple(
        pw_thread_loop_get_loop(r.loop), "step-latency",
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                          PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_NODE_LATENCY,
                          latency.c_str(), nullptr),
        &events, &r);
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_S16_LE;
    format.rate = rate;
    format.channels = 2;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    uint8_t space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
    const spa_pod* parameters[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
    return r.stream != nullptr &&
           pw_stream_connect(r.stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, parameters, 1) >= 0 &&
           pw_thread_loop_start(r.loop) >= 0;
}

void stopRecording(Recorder& r)
{
    pw_thread_loop_lock(r.loop);
    pw_stream_destroy(r.stream);
    pw_thread_loop_unlock(r.loop);
    pw_thread_loop_stop(r.loop);
    pw_thread_loop_destroy(r.loop);
}

bool run(char** command)
{
    pid_t child = 0;
    if (posix_spawnp(&child, command[0], nullptr, nullptr, command, environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The frame of the recording that the sink played at `time`, and back.
double frameAt(const std::vector<Stamp>& stamps, int64_t time, double rate)
{
    auto after = std::upper_bound(stamps.begin(), stamps.end(), time,
                                  [](int64_t t, const Stamp& s) { return t < s.now; });
    const Stamp& s = after == stamps.begin() ? *after : *(after - 1);
    return static_cast<double>(s.frame) + static_cast<double>(time - s.now) * rate / 1e9;
}

int64_t timeOf(const std::vector<Stamp>& stamps, size_t frame, double rate)
{
    auto after = std::upper_bound(stamps.begin(), stamps.end(), frame,
                                  [](size_t f, const Stamp& s) { return f < s.frame; });
    const Stamp& s = *(after - 1);
    return s.now + static_cast<int64_t>(static_cast<double>(frame - s.frame) * 1e9 / rate);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: step_latency RATE CLICKS COMMAND...\n");
        return 2;
    }
    const auto rate = static_cast<uint32_t>(std::atoi(argv[1]));
    const int clicks = std::atoi(argv[2]);
    pw_init(&argc, &argv);
    Recorder recorder;
    if (!startRecording(recorder, rate, static_cast<size_t>(clicks) + 4)) {
        std::fprintf(stderr, "cannot record the sink\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<int64_t> clicked;
    for (int i = 0; i < clicks; ++i) {
        clicked.push_back(monotonicNow());
        if (!run(argv + 3)) {
            std::fprintf(stderr, "the click failed\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    stopRecording(recorder);
    if (recorder.stamps.empty()) {
        std::fprintf(stderr, "nothing recorded\n");
        return 1;
    }

    const std::vector<double> left = channelOf(recorder.slots, 0);
    const double r = rate;
    std::vector<double> latencies;
    for (int i = 0; i < clicks; ++i) {
        const double before = kFirstTone + kStep * i, after = before + kStep;
        // From the click to half a second after it: the step before lies a second earlier.
        const double at = frameAt(recorder.stamps, clicked[static_cast<size_t>(i)], r);
        const auto begin = static_cast<size_t>(std::max(at - 0.01 * r, 0.0));
        const size_t end = std::min(static_cast<size_t>(at + 0.5 * r), left.size());
        if (end <= begin + 64) {
            std::printf("click %d: not in the recording\n", i + 1);
            continue;
        }
        const size_t step = changeOf(left, begin, end, recurrenceFor(before, r), recurrenceFor(after, r));
        const double ms = static_cast<double>(timeOf(recorder.stamps, step, r) - clicked[static_cast<size_t>(i)]) / 1e6;
        latencies.push_back(ms);
        std::printf("click %d: %.0f to %.0f Hz after %.1f ms\n", i + 1, before, after, ms);
    }
    if (latencies.empty())
        return 1;
    std::sort(latencies.begin(), latencies.end());
    const size_t n = latencies.size();
    const double median = n % 2 ? latencies[n / 2] : (latencies[n / 2 - 1] + latencies[n / 2]) / 2;
    const double cycle = recorder.largestBuffer * 1000.0 / r;
    const double delay = static_cast<double>(recorder.delay) * 1000.0 / r;
    std::printf("steps %zu median %.1f ms worst %.1f ms; cycle %u frames (%.1f ms), recorder's "
                "delay %.1f ms, bound %.1f ms\n",
                n, median, latencies.back(), recorder.largestBuffer, cycle, delay, 2 * cycle - delay);
    return 0;
}
