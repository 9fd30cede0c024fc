#include "monitor_recorder.h"

#include <cstdlib>
#include <cstring>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include "offline_tone.h"

namespace {

constexpr int kStartSeconds = 5;

std::string sinkName()
{
    const char* sink = std::getenv("NFGEN_TEST_SINK");
    return sink != nullptr ? sink : "nfgen_null";
}

} // namespace

struct MonitorRecorder::Events {
    static void process(void* self)
    {
        auto* recorder = static_cast<MonitorRecorder*>(self);
        pw_buffer* taken = pw_stream_dequeue_buffer(recorder->stream_);
        if (taken == nullptr)
            return;
        const spa_data& data = taken->buffer->datas[0];
        if (data.data != nullptr) {
            const auto* from = static_cast<const uint8_t*>(data.data) + data.chunk->offset;
            const auto* slots = reinterpret_cast<const int16_t*>(from);
            recorder->slots_.insert(recorder->slots_.end(), slots,
                                    slots + data.chunk->size / sizeof(int16_t));
        }
        pw_stream_queue_buffer(recorder->stream_, taken);
    }

    static void stateChanged(void* self, pw_stream_state, pw_stream_state state,
                             const char* message)
    {
        auto* recorder = static_cast<MonitorRecorder*>(self);
        if (state == PW_STREAM_STATE_STREAMING)
            recorder->streaming_ = true;
        if (state == PW_STREAM_STATE_ERROR) {
            const std::lock_guard<std::mutex> hold(recorder->errorLock_);
            recorder->error_ = "recording failed: " + std::string(message != nullptr ? message : "");
        }
        pw_thread_loop_signal(recorder->loop_, false);
    }

    static const pw_stream_events* table()
    {
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = stateChanged;
            e.process = process;
            return e;
        }();
        return &events;
    }
};

MonitorRecorder::MonitorRecorder()
{
    pw_init(nullptr, nullptr);
    // Grown on the audio thread only beyond ten seconds.
    slots_.reserve(kSlotsPerSecond * 10);
    loop_ = pw_thread_loop_new("nfgen-test-recorder", nullptr);
    const std::string sink = sinkName();
    // The sink's monitor, at the graph's own quantum: the recorder asks for no change of it.
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE, "Test",
        PW_KEY_TARGET_OBJECT, sink.c_str(), PW_KEY_STREAM_CAPTURE_SINK, "true",
        PW_KEY_NODE_LATENCY, "512/44100", nullptr);
    stream_ = pw_stream_new_simple(pw_thread_loop_get_loop(loop_), "nfgen-test-recorder",
                                   properties, Events::table(), this);

    uint8_t buffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_S16_LE;
    format.rate = SampleRate;
    format.channels = 2;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};

    pw_thread_loop_lock(loop_);
    pw_thread_loop_start(loop_);
    const int connected = pw_stream_connect(
        stream_, PW_DIRECTION_INPUT, PW_ID_ANY,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                     PW_STREAM_FLAG_RT_PROCESS),
        params, 1);
    if (connected < 0) {
        error_ = "cannot record " + sink + ".monitor: " + std::strerror(-connected);
    } else {
        for (int waited = 0; !streaming_ && error().empty() && waited < kStartSeconds; ++waited)
            pw_thread_loop_timed_wait(loop_, 1);
        if (!streaming_ && error().empty())
            error_ = "the recording of " + sink + ".monitor did not start";
    }
    pw_thread_loop_unlock(loop_);
}

MonitorRecorder::~MonitorRecorder()
{
    stop();
    if (stream_ != nullptr)
        pw_stream_destroy(stream_);
    pw_thread_loop_destroy(loop_);
}

std::string MonitorRecorder::error() const
{
    const std::lock_guard<std::mutex> hold(errorLock_);
    return error_;
}

std::vector<int16_t> MonitorRecorder::stop()
{
    // The samples come on PipeWire's own audio thread: disconnecting waits until it has let go
    // of the stream, and only then are the slots ours to read.
    pw_thread_loop_lock(loop_);
    if (stream_ != nullptr)
        pw_stream_disconnect(stream_);
    pw_thread_loop_unlock(loop_);
    pw_thread_loop_stop(loop_);
    return slots_;
}
