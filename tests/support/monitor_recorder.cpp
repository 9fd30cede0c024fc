/*
 * Records a sink's monitor with PulseAudio's blocking simple API. The constructor connects and
 * starts a thread, on which record() appends chunk after chunk to slots_ or floats_ and publishes
 * its progress through atomics. The vectors themselves are read only after stop() has joined that
 * thread.
 */
#include "monitor_recorder.h"

#include <algorithm>
#include <cstdlib>

#include <pulse/error.h>
#include <pulse/simple.h>


namespace {

std::string monitorName(const std::string& sink)
{
    if (!sink.empty())
        return sink + ".monitor";
    const char* own = std::getenv("NFGEN_TEST_SINK");
    return std::string(own != nullptr ? own : "nfgen_null") + ".monitor";
}

} // namespace

MonitorRecorder::MonitorRecorder(uint32_t rate, size_t fragmentFrames, Samples samples,
                                 const std::string& sink)
    : fragmentSlots_(2 * fragmentFrames)
{
    const bool floats = samples == Samples::Float;
    // In the host's own order: the server converts from the sink's.
    const pa_sample_spec format{floats ? PA_SAMPLE_FLOAT32NE : PA_SAMPLE_S16NE, rate, 2};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // In bytes: 256 frames are 512 slots, so 1024 bytes as 16-bit and 2048 as float.
    attributes.fragsize = static_cast<uint32_t>(fragmentSlots_ * pa_sample_size(&format));
    int code = 0;
    const std::string source = monitorName(sink);
    connection_ = pa_simple_new(nullptr, "nfgen-test-recorder", PA_STREAM_RECORD, source.c_str(),
                                "monitor", &format, nullptr, &attributes, &code);
    if (connection_ == nullptr) {
        error_ = "cannot record " + source + ": " + pa_strerror(code);
        return;
    }
    // Set before the thread starts, or record() could find it false and end at once.
    running_ = true;
    if (floats) {
        floats_.reserve(2 * size_t{rate} * 10);
        thread_ = std::thread([this] { record(floats_); });
    } else {
        // Room for ten seconds, 882000 slots at 44100 Hz, so that appending seldom has to move the
        // recording.
        slots_.reserve(2 * size_t{rate} * 10);
        thread_ = std::thread([this] { record(slots_); });
    }
}

MonitorRecorder::~MonitorRecorder()
{
    stop();
    if (connection_ != nullptr)
        pa_simple_free(connection_);
}

template <typename Slot>
void MonitorRecorder::record(std::vector<Slot>& slots)
{
    std::vector<Slot> chunk(fragmentSlots_);
    int code = 0;
    while (running_) {
        // Blocks until the whole chunk is filled, so stop() may wait for one more fragment.
        if (pa_simple_read(connection_, chunk.data(), chunk.size() * sizeof(Slot), &code) < 0) {
            readFailure_ = code != 0 ? code : PA_ERR_UNKNOWN;
            return;
        }
        slots.insert(slots.end(), chunk.begin(), chunk.end());
        slotsSoFar_ = slots.size();
        if (soundStart_ == kNoSound) {
            const auto first =
                std::find_if(chunk.begin(), chunk.end(), [](Slot slot) { return slot != 0; });
            // If the second chunk of 512 slots first sounds at its slot 100, this gives 1024 - 412
            // = 612.
            if (first != chunk.end())
                soundStart_ = slots.size() - static_cast<size_t>(chunk.end() - first);
        }
        if (soundStart_ != kNoSound)
            soundSlots_ = slots.size() - soundStart_;
    }
}

std::string MonitorRecorder::error() const
{
    if (const int code = readFailure_; code != 0)
        return std::string("recording failed: ") + pa_strerror(code);
    return error_;
}

std::vector<int16_t> MonitorRecorder::stop()
{
    running_ = false;
    // False without a connection and on a second call, such as the destructor's after a test's
    // own.
    if (thread_.joinable())
        thread_.join();
    return slots_;
}

std::vector<float> MonitorRecorder::stopFloats()
{
    stop();
    return floats_;
}
