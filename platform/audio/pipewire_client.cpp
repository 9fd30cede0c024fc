#include "pipewire_client.h"

#include <cerrno>
#include <cstring>

#include "bass.h"
#include "pipewire_config.h"

const pw_core_events PipeWireClient::coreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = &PipeWireClient::coreError;
    return events;
}();

PipeWireClient& PipeWireClient::instance()
{
    // Never destroyed: a stream may still play while static objects go, as the library's
    // users expect of an output that they leave open.
    static PipeWireClient* const client = [] {
        pw_init(nullptr, nullptr);
        return new PipeWireClient;
    }();
    return *client;
}

// The loop and the context, once: without a server they stay for the next try.
bool PipeWireClient::start(std::string& reason)
{
    if (loop_ != nullptr)
        return true;
    pw_thread_loop* loop = pw_thread_loop_new("nfgen-audio", nullptr);
    if (loop == nullptr) {
        reason = std::string("no PipeWire loop: ") + std::strerror(errno);
        return false;
    }
    // PipeWire's configuration for clients that process on its data thread: it loads the
    // module that makes that thread real-time, where the process may be.
    pw_context* context = pw_context_new(
        pw_thread_loop_get_loop(loop),
        pw_properties_new(PW_KEY_CONFIG_NAME, realTimeClientConfigFor(pw_get_library_version()),
                          nullptr),
        0);
    if (context == nullptr) {
        reason = std::string("no PipeWire context: ") + std::strerror(errno);
        pw_thread_loop_destroy(loop);
        return false;
    }
    if (const int res = pw_thread_loop_start(loop); res < 0) {
        reason = std::string("no PipeWire thread: ") + std::strerror(-res);
        pw_context_destroy(context);
        pw_thread_loop_destroy(loop);
        return false;
    }
    loop_ = loop;
    context_ = context;
    return true;
}

pw_core* PipeWireClient::lockedCore(int& error, std::string& reason)
{
    error = BASS_ERROR_DRIVER;
    if (!start(reason))
        return nullptr;
    pw_thread_loop_lock(loop_);
    if (core_ != nullptr && broken_) {
        spa_hook_remove(&coreListener_);
        pw_core_disconnect(core_);
        core_ = nullptr;
    }
    if (core_ == nullptr) {
        core_ = pw_context_connect(context_, nullptr, 0);
        if (core_ == nullptr) {
            reason = std::string("cannot connect to PipeWire: ") + std::strerror(errno);
            pw_thread_loop_unlock(loop_);
            return nullptr;
        }
        broken_ = false;
        pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
    }
    error = BASS_OK;
    return core_;
}

// The connection's end: the server has gone. The server's other errors answer single requests
// and leave the connection as it is.
void PipeWireClient::coreError(void* client, uint32_t id, int, int res, const char*)
{
    if (id == PW_ID_CORE && res == -EPIPE)
        static_cast<PipeWireClient*>(client)->broken_ = true;
}
