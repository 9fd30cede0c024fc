#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include "bass.h"
#include "link_watch.h"
#include "pipewire_client.h"
#include "playback_device.h"
#include "rate_converter.h"
#include "sink_format_watch.h"

namespace {

// The stream carries float frames at the graph's own rate, which the server then passes on
// as they are: the frames that the fill function writes at 44100 Hz are converted here.
constexpr uint32_t kFrameBytes = kStreamChannels * sizeof(float);
// The desktop's own cycle, 1024 frames (23 ms at 44100 Hz): the graph takes the shortest cycle
// that any of its streams asks for, and a shorter one would wake every client on the sink more
// often while the tone plays, for a step that sounds a few milliseconds sooner.
constexpr uint32_t kLatencyFrames = 1024;
// How long an open waits on the window's thread: for the server to make the stream (it
// answers within milliseconds, unless it is stuck), then for the graph to run it. The graph
// runs a new stream 10 to 25 ms after it was made, from a running sink as from one that it had
// suspended; a sink that takes longer to wake (Bluetooth, USB) keeps the window no longer than
// a click may take, and the tone starts when the sink has woken.
constexpr auto kAnswerBound = std::chrono::seconds(5);
constexpr auto kRunBound = std::chrono::milliseconds(200);
// Cycles in a row at another rate than the converter's before the stream follows the driver:
// 85 ms at 1024 frames and 48000 Hz.
constexpr uint32_t kSettleCycles = 4;
// How long a tone waits for its stream's links at the most, where the server does not show
// them (a client that may not see other nodes' links), as a fraction of a second.
constexpr uint32_t kLinkWaitDivisor = 10;

OpenedDevice fail(int code, const std::string& reason)
{
    return {nullptr, code, reason};
}

// One stream of the process's PipeWire client. PipeWire's data thread runs process(), which
// reads fill_ and stream_, set before the stream connects, playing_ and converter_. The
// client's loop thread runs the events, which write state_ and error_ under stateLock_ and
// make the converter for each format; everything else is touched under the loop's lock.
class PipeWireDevice final : public PlaybackDevice {
public:
    PipeWireDevice(PipeWireClient& client, FillFunction* fill) : client_(client), fill_(fill) {}
    ~PipeWireDevice() override;

    OpenedDevice open(uint32_t rate);
    bool resume() override;
    void pause() override;

private:
    static void process(void* device);
    static void stateChanged(void* device, pw_stream_state, pw_stream_state state,
                             const char* error);
    static void coreError(void* device, uint32_t id, int, int res, const char* message);
    static void paramChanged(void* device, uint32_t id, const spa_pod* param);
    static void renegotiate(void* device, uint64_t count);
    static void noticeSinkRate(void* device, uint32_t rate);
    static void linksActive(void* device);
    static int linksActiveOnDataThread(spa_loop*, bool, uint32_t, const void*, size_t,
                                       void* device);
    static int flushed(spa_loop*, bool, uint32_t, const void*, size_t, void*) { return 0; }
    bool linksLetStart(uint32_t frames, uint32_t graphRate);
    void agreeAnew(uint32_t rate, bool askGraph);
    void noticeGraphRate(uint32_t convertedRate);
    void useRate(uint32_t graphRate);
    void settle(pw_stream_state state, const std::string& error);
    bool connect(pw_core* core, uint32_t rate);
    OpenedDevice awaitStart();
    // Float stereo frames at `rate`, or at whichever the server chooses for 0.
    static const spa_pod* formatAt(spa_pod_builder& builder, uint32_t rate);
    // Returns once no process() that saw playing_ set is under way.
    void awaitFill() const;

    static const pw_stream_events streamEvents;
    static const pw_core_events coreEvents;

    PipeWireClient& client_;
    FillFunction* fill_;
    uint32_t rate_ = 0; // the fill function's, set before the stream connects
    // Sequentially consistent, all three: process() sets filling_ before it reads playing_ and
    // converter_, so one that read either is seen filling by a pause() that has cleared
    // playing_, or by a useRate() that has replaced the converter.
    std::atomic<bool> playing_{false};
    std::atomic<bool> filling_{false};
    // For the format that the server last agreed, made on the loop's thread; none before.
    std::atomic<RateConverter*> converter_{nullptr};
    // The rate of the driver that process() last found running the stream at another rate than
    // the converter's; renegotiation_ wakes the loop's thread to agree a format at it.
    std::atomic<uint32_t> driverRate_{0};
    // The data thread is the server's real-time thread, which must never wait for a lock.
    static_assert(std::atomic<bool>::is_always_lock_free &&
                  std::atomic<RateConverter*>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free);
    uint32_t mismatchedCycles_ = 0; // the data thread's alone
    spa_source* renegotiation_ = nullptr;
    pw_stream* stream_ = nullptr;
    std::unique_ptr<SinkFormatWatch> sinkWatch_; // made and ended under the loop's lock
    std::unique_ptr<LinkWatch> linkWatch_;       // so too
    pw_loop* dataLoop_ = nullptr;                // the stream's, once it is connected
    bool toldDataThread_ = false;                // the loop's thread's alone
    // The data thread's alone: whether the first tone may start, once every channel's link
    // carries what it writes or it has waited long enough, and what it has held back meanwhile.
    bool mayStart_ = false;
    uint32_t heldFrames_ = 0;
    bool restartWhenPaused_ = false;             // the loop's thread's alone
    uint32_t requestedRate_ = 0;                 // node.rate's; set before the stream connects
    bool listening_ = false; // to the client's connection, through coreListener_
    spa_hook coreListener_{};
    spa_hook streamListener_{};

    std::mutex stateLock_;
    std::condition_variable stateChanged_;
    pw_stream_state state_ = PW_STREAM_STATE_CONNECTING;
    std::string error_;
};

const pw_stream_events PipeWireDevice::streamEvents = [] {
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = &PipeWireDevice::stateChanged;
    events.param_changed = &PipeWireDevice::paramChanged;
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
        auto* samples = static_cast<float*>(out.data);
        device->filling_ = true;
        RateConverter* converter = device->converter_;
        if (converter != nullptr)
            device->noticeGraphRate(converter->outputRate());
        if (device->playing_ && converter != nullptr &&
            device->linksLetStart(frames, converter->outputRate()))
            converter->render(device->fill_, samples, frames);
        else
            std::memset(samples, 0, length);
        device->filling_ = false;
    }
    out.chunk->offset = 0;
    out.chunk->stride = kFrameBytes;
    out.chunk->size = length;
    pw_stream_queue_buffer(device->stream_, buffer);
}

// The first tone waits for both links: begun before the second carries the stream's frames,
// it would reach the sink with that channel silent for a whole cycle. The server activates
// each link on its own, the second at times just as the stream first runs (PipeWire 1.4).
bool PipeWireDevice::linksLetStart(uint32_t frames, uint32_t graphRate)
{
    if (mayStart_)
        return true;
    if (heldFrames_ >= graphRate / kLinkWaitDivisor)
        return mayStart_ = true;
    heldFrames_ += frames;
    return false;
}

// On the loop's thread, once the server has told that every link is active. The stream's side
// of a link then only joins it on the data thread, by a call that the loop's thread has queued
// there without waiting: queued after it, this one tells the data thread once the link carries
// its frames.
void PipeWireDevice::linksActive(void* data)
{
    auto* device = static_cast<PipeWireDevice*>(data);
    device->toldDataThread_ = pw_loop_invoke(device->dataLoop_,
                                             &PipeWireDevice::linksActiveOnDataThread, 0,
                                             nullptr, 0, false, device) >= 0;
}

int PipeWireDevice::linksActiveOnDataThread(spa_loop*, bool, uint32_t, const void*, size_t,
                                            void* data)
{
    static_cast<PipeWireDevice*>(data)->mayStart_ = true;
    return 0;
}

// A stream that the server moves to a sink whose driver already runs at another rate (the
// desktop's sound settings move it, or a new default sink takes it) keeps its format: the
// server then resamples it at its own quality, and the top of the range fades again. Only the
// clock of the cycle tells; the loop's thread then agrees the format anew. Until then the tone
// goes on as the server resamples it.
void PipeWireDevice::noticeGraphRate(uint32_t convertedRate)
{
    pw_time time{};
    if (pw_stream_get_time_n(stream_, &time, sizeof time) < 0 || time.rate.denom == 0)
        return;
    if (time.rate.denom == convertedRate) {
        mismatchedCycles_ = 0;
        return;
    }
    // As a stream starts again at a new rate, the graph may run a cycle or two at the old one
    // before it switches (PipeWire 1.4): a rate that does not last is not the driver's.
    if (++mismatchedCycles_ < kSettleCycles)
        return;
    if (driverRate_.exchange(time.rate.denom) != time.rate.denom)
        pw_loop_signal_event(pw_thread_loop_get_loop(client_.loop()), renegotiation_);
}

// On the loop's thread, from process(): the format at the driver's rate.
void PipeWireDevice::renegotiate(void* data, uint64_t)
{
    auto* device = static_cast<PipeWireDevice*>(data);
    device->agreeAnew(device->driverRate_, false);
}

// On the loop's thread: the stream offers its format at `rate` alone, and pauses for a moment,
// since the server's adapter agrees a new format only as the stream starts again (PipeWire 0.3
// and 1.4 alike). Then paramChanged() makes the converter for it. It starts again once the
// server has paused it (stateChanged()): a driver that the stream left idle for that moment
// takes the rate that the stream asks for, where one that still runs keeps its own (1.4). A
// stream that follows its driver asks for no other rate than before: the graph's rate is then
// another's choice (a forced rate, a sink that another stream holds).
void PipeWireDevice::agreeAnew(uint32_t rate, bool askGraph)
{
    if (askGraph) {
        requestedRate_ = rate;
        const std::string nodeRate = "1/" + std::to_string(rate);
        const spa_dict_item items[] = {SPA_DICT_ITEM_INIT(PW_KEY_NODE_RATE, nodeRate.c_str())};
        const spa_dict properties = SPA_DICT_INIT(items, 1);
        pw_stream_update_properties(stream_, &properties);
    }
    uint8_t space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
    const spa_pod* parameters[] = {formatAt(builder, rate)};
    pw_stream_update_params(stream_, parameters, 1);
    bool streaming = false;
    {
        const std::lock_guard lock(stateLock_);
        streaming = state_ == PW_STREAM_STATE_STREAMING;
    }
    // A stream that the server has paused already tells of no pause to come. The flag first:
    // the pause may be told before pw_stream_set_active() returns.
    restartWhenPaused_ = streaming;
    pw_stream_set_active(stream_, false);
    if (!streaming)
        pw_stream_set_active(stream_, true);
}

// On the loop's thread: a sink that takes another rate than the one the converter makes, while
// the graph runs the stream (PipeWire 1.4 may run an idle sink's graph at the stream's 44100 Hz
// and leave the sink at its own 48000 Hz, its adapter resampling), is the one to convert to.
// The sink's Format before the stream runs may be one that the graph is about to change.
void PipeWireDevice::noticeSinkRate(void* data, uint32_t rate)
{
    auto* device = static_cast<PipeWireDevice*>(data);
    {
        const std::lock_guard lock(device->stateLock_);
        if (device->state_ != PW_STREAM_STATE_STREAMING)
            return;
    }
    // Only where the graph runs at the rate that the stream asked for: a graph at another
    // (a forced rate, a sink that another stream holds) is the one to follow, as process()
    // does, whatever the sink's adapter then makes of it; and process() asks for no rate.
    pw_time time{};
    if (pw_stream_get_time_n(device->stream_, &time, sizeof time) < 0 ||
        time.rate.denom != device->requestedRate_)
        return;
    const RateConverter* converter = device->converter_;
    if (converter == nullptr || converter->outputRate() == rate || device->driverRate_ == rate)
        return;
    device->driverRate_ = rate;
    // The graph goes back to the sink's rate as the stream starts again.
    device->agreeAnew(rate, true);
}

// The format that the server agreed, at the rate that the graph runs when the stream starts,
// and again whenever the graph changes its rate under the stream (it suspends the stream to do
// so, and then agrees a format anew).
void PipeWireDevice::paramChanged(void* data, uint32_t id, const spa_pod* param)
{
    spa_audio_info_raw format{};
    if (id != SPA_PARAM_Format || param == nullptr ||
        spa_format_audio_raw_parse(param, &format) < 0)
        return;
    static_cast<PipeWireDevice*>(data)->useRate(format.rate);
}

void PipeWireDevice::useRate(uint32_t graphRate)
{
    RateConverter* current = converter_;
    if (current != nullptr && current->outputRate() == graphRate)
        return;
    std::unique_ptr<RateConverter> next = RateConverter::make(rate_, graphRate);
    if (next == nullptr) {
        pw_stream_set_error(stream_, -EINVAL, "no conversion from %u Hz to %u Hz", rate_,
                            graphRate);
        return;
    }
    RateConverter* old = converter_.exchange(next.release());
    // The one that a cycle under way may still use goes once the cycle has ended.
    awaitFill();
    delete old;
}

void PipeWireDevice::settle(pw_stream_state state, const std::string& error)
{
    {
        const std::lock_guard lock(stateLock_);
        state_ = state;
        if (!error.empty())
            error_ = error;
    }
    stateChanged_.notify_all();
}

void PipeWireDevice::stateChanged(void* data, pw_stream_state, pw_stream_state state,
                                  const char* error)
{
    auto* device = static_cast<PipeWireDevice*>(data);
    device->settle(state, error != nullptr ? error : "");
    if (state == PW_STREAM_STATE_PAUSED && device->restartWhenPaused_) {
        device->restartWhenPaused_ = false;
        pw_stream_set_active(device->stream_, true);
    }
    // What the sink said before, it may have said before the graph switched its rate.
    if (state == PW_STREAM_STATE_STREAMING && device->sinkWatch_ != nullptr)
        device->sinkWatch_->refresh();
}

// The connection's end (the server gone). The server's other errors on the connection answer
// requests that it could not take: among them those that a stream it dropped had sent before
// it learnt of its end, which concern no stream of ours that is left. A request for this
// stream that the server refuses ends it through its own state.
void PipeWireDevice::coreError(void* data, uint32_t id, int, int res, const char* message)
{
    if (id == PW_ID_CORE && res == -EPIPE)
        static_cast<PipeWireDevice*>(data)->settle(
            PW_STREAM_STATE_ERROR, std::string(message) + " (" + std::strerror(-res) + ")");
}

OpenedDevice PipeWireDevice::open(uint32_t rate)
{
    int error = BASS_OK;
    std::string reason;
    pw_core* core = client_.lockedCore(error, reason);
    if (core == nullptr)
        return fail(error, reason);
    const bool connected = connect(core, rate);
    client_.unlock();
    if (!connected) {
        const std::lock_guard lock(stateLock_);
        return fail(BASS_ERROR_NOTAVAIL, "PipeWire did not take the stream: " + error_);
    }
    return awaitStart();
}

// Under the loop's lock.
bool PipeWireDevice::connect(pw_core* core, uint32_t rate)
{
    rate_ = rate;
    requestedRate_ = rate;
    pw_core_add_listener(core, &coreListener_, &coreEvents, this);
    listening_ = true;
    const std::string latency = std::to_string(kLatencyFrames) + "/" + std::to_string(rate);
    // The graph runs at the stream's own rate where the user lets it (allowed-rates), and the
    // samples then pass unconverted.
    const std::string nodeRate = "1/" + std::to_string(rate);
    // No media role: the server would give the stream the volume that it keeps for all
    // streams of that role, where a test tone needs its own.
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
        PW_KEY_APP_NAME, program_invocation_short_name, PW_KEY_APP_ID, BASS_APPLICATION_ID,
        PW_KEY_APP_ICON_NAME, BASS_APPLICATION_ID, PW_KEY_NODE_NAME,
        program_invocation_short_name, PW_KEY_MEDIA_NAME, "Sinuston", PW_KEY_NODE_LATENCY,
        latency.c_str(), PW_KEY_NODE_RATE, nodeRate.c_str(), nullptr);
    stream_ = pw_stream_new(core, "Sinuston", properties);
    if (stream_ == nullptr) {
        const int cause = errno;
        const std::lock_guard lock(stateLock_);
        error_ = std::string("no PipeWire stream: ") + std::strerror(cause);
        return false;
    }
    pw_stream_add_listener(stream_, &streamListener_, &streamEvents, this);
    renegotiation_ = pw_loop_add_event(pw_thread_loop_get_loop(client_.loop()),
                                       &PipeWireDevice::renegotiate, this);

    // No rate: the server gives the graph's own, to which the converter then converts.
    uint8_t space[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(space, sizeof space);
    const spa_pod* parameters[] = {formatAt(builder, 0)};
    // Active at once, silent until resume(): the graph then already runs the stream when the
    // tone starts, and the first samples go out in the next cycle.
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    const int res =
        pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1);
    if (res < 0) {
        const std::lock_guard lock(stateLock_);
        error_ = std::strerror(-res);
        return false;
    }
    sinkWatch_ = std::make_unique<SinkFormatWatch>(core, stream_, &PipeWireDevice::noticeSinkRate,
                                                   this);
#if PW_CHECK_VERSION(1, 1, 81)
    dataLoop_ = pw_stream_get_data_loop(stream_);
#else
    // Before 1.2 a client has one data loop, and every stream runs on it.
    dataLoop_ = pw_data_loop_get_loop(pw_context_get_data_loop(pw_core_get_context(core)));
#endif
    linkWatch_ = std::make_unique<LinkWatch>(core, stream_, kStreamChannels,
                                             &PipeWireDevice::linksActive, this);
    return true;
}

const spa_pod* PipeWireDevice::formatAt(spa_pod_builder& builder, uint32_t rate)
{
    spa_audio_info_raw format{};
    // The converter's floats, in the host's own order.
    format.format = SPA_AUDIO_FORMAT_F32;
    format.rate = rate;
    format.channels = kStreamChannels;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    return spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format);
}

// Until the graph runs the stream, so that the tone sounds in the cycle after it starts: a
// stream that the server has only made starts tens of milliseconds later, and a sweep's first
// steps with it. Past kRunBound a stream that the server has made plays once its sink runs,
// and a sweep started then loses one step of 1 Hz for each 25 ms that the sink still takes.
// The waits are on the monotonic clock, which no change of the wall clock moves.
OpenedDevice PipeWireDevice::awaitStart()
{
    std::unique_lock lock(stateLock_);
    const auto made = [this] { return state_ != PW_STREAM_STATE_CONNECTING; };
    const auto runs = [this] { return state_ != PW_STREAM_STATE_PAUSED; };
    if (!stateChanged_.wait_for(lock, kAnswerBound, made))
        error_ = "the server did not make it";
    else if (!stateChanged_.wait_for(lock, kRunBound, runs) || state_ == PW_STREAM_STATE_STREAMING)
        return {nullptr, BASS_OK, ""};
    return fail(BASS_ERROR_NOTAVAIL, "PipeWire did not take the stream: " + error_);
}

// False once the server has dropped the stream or the connection.
bool PipeWireDevice::resume()
{
    {
        const std::lock_guard lock(stateLock_);
        if (state_ == PW_STREAM_STATE_ERROR || state_ == PW_STREAM_STATE_UNCONNECTED)
            return false;
    }
    playing_ = true;
    return true;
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

// Producer first, then the stream, whose destruction takes it off the data thread; the
// client stays for the next stream.
PipeWireDevice::~PipeWireDevice()
{
    pause();
    if (!listening_)
        return; // never got as far as the server
    pw_thread_loop_lock(client_.loop());
    spa_hook_remove(&coreListener_);
    sinkWatch_.reset();
    linkWatch_.reset();
    if (stream_ != nullptr)
        pw_stream_destroy(stream_);
    // What was queued for the data thread runs before the device goes.
    if (toldDataThread_)
        pw_loop_invoke(dataLoop_, &PipeWireDevice::flushed, 0, nullptr, 0, true, nullptr);
    if (renegotiation_ != nullptr)
        pw_loop_destroy_source(pw_thread_loop_get_loop(client_.loop()), renegotiation_);
    pw_thread_loop_unlock(client_.loop());
    delete converter_.load();
}

} // namespace

OpenedDevice openPipeWireDevice(uint32_t rate, FillFunction* fill)
{
    auto device = std::make_unique<PipeWireDevice>(PipeWireClient::instance(), fill);
    OpenedDevice opened = device->open(rate);
    if (opened.error == BASS_OK)
        opened.device = std::move(device);
    return opened;
}
