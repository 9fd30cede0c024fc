#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include "bass.h"
#include "playback_device.h"

namespace {

constexpr uint32_t kFrameBytes = kStreamChannels * sizeof(int16_t);
// 512 frames (11.6 ms at 44100 Hz) a cycle: with the graph's quantum of as many, a change of
// frequency reaches the sink within about 23 ms.
constexpr uint32_t kLatencyFrames = 512;
// How long the server may take to run the stream before the device counts as not opening.
constexpr int64_t kAcceptNanoseconds = 5 * SPA_NSEC_PER_SEC;

OpenedDevice fail(int code, const std::string& reason)
{
    return {nullptr, code, reason};
}

// The thread loop's thread (nfgen-audio) runs the events; PipeWire's data thread, real-time
// where the process may be, runs process(), which reads fill_ and stream_, set before the
// stream connects, and playing_. Everything else is touched under the loop's lock, or before
// the loop runs, or after it has stopped.
class PipeWireDevice final : public PlaybackDevice {
public:
    explicit PipeWireDevice(FillFunction* fill) : fill_(fill) {}
    ~PipeWireDevice() override;

    OpenedDevice open(uint32_t rate);
    void resume() override;
    void pause() override;

private:
    static void process(void* device);
    static void stateChanged(void* device, pw_stream_state, pw_stream_state state,
                             const char* error);
    static void coreError(void* device, uint32_t id, int, int res, const char* message);
    bool awaitAcceptance();
    // Returns once no process() that saw playing_ set is under way.
    void awaitFill() const;

    static const pw_stream_events streamEvents;
    static const pw_core_events coreEvents;

    FillFunction* fill_;
    // Sequentially consistent, both: process() sets filling_ before it reads playing_, so one
    // that read it set is seen filling by a pause() that has cleared it.
    std::atomic<bool> playing_{false};
    std::atomic<bool> filling_{false};
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    spa_hook coreListener_{};
    spa_hook streamListener_{};
    pw_stream_state state_ = PW_STREAM_STATE_CONNECTING;
    std::string error_;
};

const pw_stream_events PipeWireDevice::streamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &PipeWireDevice::stateChanged;
    events.process = &PipeWireDevice::process;
    return events;
}();

const pw_core_events PipeWireDevice::coreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = &PipeWireDevice::coreError;
    return events;
}();

// Fills what the cycle asks for: a resampled stream asks for a few frames more or less each
// time, and the whole buffer would add its length to the latency.
void PipeWireDevice::process(void* data)
{
    auto* device = static_cast<PipeWireDevice*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(device->stream_);
    if (buffer == nullptr)
        return;
    spa_data& out = buffer->buffer->datas[0];
    uint32_t frames = out.data != nullptr ? out.maxsize / kFrameBytes : 0;
    if (buffer->requested != 0 && buffer->requested < frames)
        frames = static_cast<uint32_t>(buffer->requested);
    const uint32_t length = frames * kFrameBytes;
    if (length != 0) {
        auto* samples = static_cast<uint8_t*>(out.data);
        device->filling_ = true;
        if (device->playing_)
            device->fill_(samples, length);
        else
            std::memset(samples, 0, length);
        device->filling_ = false;
    }
    out.chunk->offset = 0;
    out.chunk->stride = kFrameBytes;
    out.chunk->size = length;
    pw_stream_queue_buffer(device->stream_, buffer);
}

void PipeWireDevice::stateChanged(void* data, pw_stream_state, pw_stream_state state,
                                  const char* error)
{
    auto* device = static_cast<PipeWireDevice*>(data);
    device->state_ = state;
    if (error != nullptr)
        device->error_ = error;
    pw_thread_loop_signal(device->loop_, false);
}

// The server's answer to a request it refused, or the connection's end (the server gone).
void PipeWireDevice::coreError(void* data, uint32_t id, int, int res, const char* message)
{
    auto* device = static_cast<PipeWireDevice*>(data);
    if (id != PW_ID_CORE)
        return;
    device->state_ = PW_STREAM_STATE_ERROR;
    device->error_ = std::string(message) + " (" + std::strerror(-res) + ")";
    pw_thread_loop_signal(device->loop_, false);
}

OpenedDevice PipeWireDevice::open(uint32_t rate)
{
    loop_ = pw_thread_loop_new("nfgen-audio", nullptr);
    if (loop_ == nullptr)
        return fail(BASS_ERROR_DRIVER, std::string("no PipeWire loop: ") + std::strerror(errno));
    // PipeWire's configuration for clients that process on its data thread: it loads the
    // module that makes that thread real-time, where the process may be.
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_),
                              pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (context_ == nullptr)
        return fail(BASS_ERROR_DRIVER, std::string("no PipeWire context: ") + std::strerror(errno));
    if (const int res = pw_thread_loop_start(loop_); res < 0)
        return fail(BASS_ERROR_DRIVER, std::string("no PipeWire thread: ") + std::strerror(-res));

    pw_thread_loop_lock(loop_);
    core_ = pw_context_connect(context_, nullptr, 0);
    if (core_ == nullptr) {
        const int error = errno;
        pw_thread_loop_unlock(loop_);
        return fail(BASS_ERROR_DRIVER,
                    std::string("cannot connect to PipeWire: ") + std::strerror(error));
    }
    pw_core_add_listener(core_, &coreListener_, &coreEvents, this);

    const std::string latency = std::to_string(kLatencyFrames) + "/" + std::to_string(rate);
    // No media role: the server would give the stream the volume that it keeps for all
    // streams of that role, where a test tone needs its own.
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
        PW_KEY_APP_NAME, program_invocation_short_name,
        PW_KEY_NODE_NAME, program_invocation_short_name,
        PW_KEY_MEDIA_NAME, "Sinuston", PW_KEY_NODE_LATENCY, latency.c_str(), nullptr);
    stream_ = pw_stream_new(core_, "Sinuston", properties);
    if (stream_ == nullptr) {
        const int error = errno;
        pw_thread_loop_unlock(loop_);
        return fail(BASS_ERROR_NOTAVAIL,
                    std::string("no PipeWire stream: ") + std::strerror(error));
    }
    pw_stream_add_listener(stream_, &streamListener_, &streamEvents, this);

    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_S16_LE;
    format.rate = rate;
    format.channels = kStreamChannels;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    uint8_t space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
    const spa_pod* parameters[] = {
        spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    // Active at once, silent until resume(): the graph then already runs the stream when the
    // tone starts, and the first samples go out in the next cycle.
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    const int res =
        pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1);
    const bool accepted = res >= 0 && awaitAcceptance();
    const std::string reason = res < 0 ? std::strerror(-res) : error_;
    pw_thread_loop_unlock(loop_);
    if (!accepted)
        return fail(BASS_ERROR_NOTAVAIL, "PipeWire did not take the stream: " + reason);
    return {nullptr, BASS_OK, ""};
}

// Under the lock: until the graph runs the stream, so that the tone sounds in the cycle after
// it starts (a stream the server has only made, linked and woken its sink for, starts tens of
// milliseconds later, a sweep's first steps with it), or until the server refused it or let
// the time pass.
bool PipeWireDevice::awaitAcceptance()
{
    timespec deadline{};
    pw_thread_loop_get_time(loop_, &deadline, kAcceptNanoseconds);
    while (state_ == PW_STREAM_STATE_CONNECTING || state_ == PW_STREAM_STATE_PAUSED) {
        if (pw_thread_loop_timed_wait_full(loop_, &deadline) < 0) {
            error_ = "the server did not start it";
            return false;
        }
    }
    return state_ == PW_STREAM_STATE_STREAMING;
}

void PipeWireDevice::resume()
{
    playing_ = true;
}

void PipeWireDevice::pause()
{
    playing_ = false;
    awaitFill();
}

// A fill takes a fraction of a millisecond. Not PipeWire's blocking invoke on the data loop:
// its queue and its answer serve one waiting thread at a time, and the thread loop's events
// invoke there too; with both, a test of rapid clicks once hung.
void PipeWireDevice::awaitFill() const
{
    while (filling_)
        std::this_thread::yield();
}

// Producer first, then the stream, then the loop that ran its events, then the connection:
// the order of PipeWire's own clients.
PipeWireDevice::~PipeWireDevice()
{
    if (stream_ != nullptr)
        pause();
    if (loop_ != nullptr)
        pw_thread_loop_lock(loop_);
    if (stream_ != nullptr)
        pw_stream_destroy(stream_);
    if (core_ != nullptr)
        pw_core_disconnect(core_);
    if (loop_ != nullptr) {
        pw_thread_loop_unlock(loop_);
        pw_thread_loop_stop(loop_);
    }
    if (context_ != nullptr)
        pw_context_destroy(context_);
    if (loop_ != nullptr)
        pw_thread_loop_destroy(loop_);
}

} // namespace

OpenedDevice openPipeWireDevice(uint32_t rate, FillFunction* fill)
{
    // Once per process: it loads PipeWire's support libraries, which stay for its lifetime.
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    auto device = std::make_unique<PipeWireDevice>(fill);
    OpenedDevice opened = device->open(rate);
    if (opened.error == BASS_OK)
        opened.device = std::move(device);
    return opened;
}
