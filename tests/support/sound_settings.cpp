/*
 * Changes the sound server's settings through one lasting PulseAudio connection, and polls pactl
 * to see a change arrive. The library runs its callbacks on the threaded loop's own thread, while
 * the test's thread sleeps on the loop until one of them signals. A request takes the loop's lock,
 * clears the last answer, sends the operation and hands over to answered(), which waits, notes a
 * refusal and unlocks. The first error is final: every later request returns false at once.
 */
#include "sound_settings.h"

#include <pulse/pulseaudio.h>

#include <sstream>
#include <thread>

#include "child_process.h"
#include "sink_inputs.h"

namespace {

// Runs on the loop's thread at each change of the context's state and wakes the constructor, which
// then looks at the state itself.
void wake(pa_context*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

template <typename Holds>
bool pollUntil(std::chrono::milliseconds bound, Holds holds)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the clock, so it gets one try even with a bound of 0.
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string withoutNewline(std::string text)
{
    // With nothing but newlines, or no text, the search gives npos, and npos + 1 wraps to 0: the
    // whole text goes.
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
}

// Its number as `pactl list sink-inputs` names a stream's sink; empty if it is not listed.
std::string sinkNumber(const std::string& sink)
{
    std::istringstream listing(outputOf("/usr/bin/pactl", {"list", "short", "sinks"}));
    std::string number, name, rest;
    // getline takes the rest of the row, so the next number is read from the start of a new one.
    while (listing >> number >> name && std::getline(listing, rest))
        if (name == sink)
            return number;
    return {};
}

} // namespace

SoundSettings::SoundSettings()
{
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "nfgen-test-sound-settings");
    pa_context_set_state_callback(context_, &wake, loop_);
    // Locked before the loop's thread starts, so no state change can slip in between reading the
    // state and waiting for the next.
    pa_threaded_mainloop_lock(loop_);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
        error_ = std::string("no connection: ") + pa_strerror(pa_context_errno(context_));
        pa_threaded_mainloop_unlock(loop_);
        return;
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY)
            break;
        // A failed or terminated context will not become ready, so waiting on would never end.
        if (!PA_CONTEXT_IS_GOOD(state)) {
            error_ = std::string("no connection: ") + pa_strerror(pa_context_errno(context_));
            break;
        }
        // Waiting releases the lock while it sleeps, which lets the loop's thread run, and holds
        // it again on return.
        pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_unlock(loop_);
}

// The loop's thread first, which the context's callbacks run on.
SoundSettings::~SoundSettings()
{
    // Must be called without the lock, as it waits for the loop's thread to end. After it nothing
    // else touches the context, so the calls below need no lock; the loop goes last because the
    // context uses its API.
    pa_threaded_mainloop_stop(loop_);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
}

// Called under the loop's lock, which it releases once the server has answered.
bool SoundSettings::answered(pa_operation* operation, const std::string& request)
{
    if (operation != nullptr) {
        // A signal only says that something happened, so the operation's state is read again after
        // each wake.
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(operation);
    }
    // A null operation means that the request was not even sent.
    const bool taken = operation != nullptr && success_ != 0;
    if (!taken)
        error_ = request + " refused: " + pa_strerror(pa_context_errno(context_));
    pa_threaded_mainloop_unlock(loop_);
    return taken;
}

// The loop's thread holds the lock while it runs this, so success_ is written before answered()
// can read it.
void SoundSettings::keepAnswer(pa_context*, int success, void* data)
{
    auto* settings = static_cast<SoundSettings*>(data);
    settings->success_ = success;
    pa_threaded_mainloop_signal(settings->loop_, 0);
}

bool SoundSettings::setDefaultSink(const std::string& sink)
{
    if (!error_.empty())
        return false;
    pa_threaded_mainloop_lock(loop_);
    // An operation that ends without calling keepAnswer then counts as refused instead of
    // repeating the previous answer.
    success_ = 0;
    return answered(pa_context_set_default_sink(context_, sink.c_str(), &keepAnswer, this),
                    "default sink " + sink);
}

bool SoundSettings::moveStream(const std::string& streamNumber, const std::string& sink)
{
    if (!error_.empty())
        return false;
    pa_threaded_mainloop_lock(loop_);
    success_ = 0;
    return answered(pa_context_move_sink_input_by_name(
                        context_, static_cast<uint32_t>(std::stoul(streamNumber)), sink.c_str(),
                        &keepAnswer, this),
                    "move of stream " + streamNumber + " to " + sink);
}

bool awaitDefaultSink(const std::string& sink, std::chrono::milliseconds bound)
{
    return pollUntil(bound, [&] {
        return withoutNewline(outputOf("/usr/bin/pactl", {"get-default-sink"})) == sink;
    });
}

bool awaitStreamOn(const std::string& mediaName, const std::string& sink,
                   std::chrono::milliseconds bound)
{
    return pollUntil(bound, [&] {
        const std::string number = sinkNumber(sink);
        // An unlisted stream yields an empty "sink", which would equal the empty number of an
        // unlisted sink; the first test rules that match out.
        return !number.empty() && listedStream(mediaName)["sink"] == number;
    });
}
