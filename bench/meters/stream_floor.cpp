// The floor under every player that plays through a PipeWire stream, for
// scripts/measure/peers.sh:
//   stream_floor
// A playback stream as nfgen's library makes it (float stereo at the graph's rate, the same
// cycle, its process() on the data thread) that writes silence and computes nothing, until a
// signal ends it. What it costs, a tone through a stream cannot cost less.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

namespace {

constexpr uint32_t kFrameBytes = 2 * sizeof(float);

pw_stream* stream = nullptr;

void process(void*)
{
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
    if (buffer == nullptr)
        return;
    spa_data& out = buffer->buffer->datas[0];
    uint32_t frames = out.data != nullptr ? out.maxsize / kFrameBytes : 0;
    if (buffer->requested != 0 && buffer->requested < frames)
        frames = static_cast<uint32_t>(buffer->requested);
    if (frames != 0)
        std::memset(out.data, 0, frames * kFrameBytes);
    out.chunk->offset = 0;
    out.chunk->stride = kFrameBytes;
    out.chunk->size = frames * kFrameBytes;
    pw_stream_queue_buffer(stream, buffer);
}

const pw_stream_events events = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.process = &process;
    return e;
}();

} // namespace

int main(int argc, char** argv)
{
    pw_init(&argc, &argv);
    pw_thread_loop* loop = pw_thread_loop_new("stream_floor", nullptr);
    if (loop == nullptr) {
        std::fprintf(stderr, "stream_floor: no loop\n");
        return 1;
    }
    pw_thread_loop_lock(loop);
    // nfgen's cycle and rate, which it asks for at 44100 Hz.
    stream = pw_stream_new_simple(
        pw_thread_loop_get_loop(loop), "stream_floor",
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                          PW_KEY_NODE_LATENCY, "1024/44100", PW_KEY_NODE_RATE, "1/44100",
                          nullptr),
        &events, nullptr);
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.channels = 2;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    uint8_t space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
    const spa_pod* parameters[] = {
        spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    if (stream == nullptr ||
        pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1) < 0 ||
        pw_thread_loop_start(loop) < 0) {
        std::fprintf(stderr, "stream_floor: no stream\n");
        return 1;
    }
    pw_thread_loop_unlock(loop);
    for (;;)
        pause();
}
