// The rate at which the sink that a stream plays into takes its frames, as its node's Format
// says, on PipeWire's loop thread. The stream's own clock tells the graph's rate, which is not
// always the sink's: on PipeWire 1.4 an idle sink that the graph switches to the stream's rate
// may keep its own, and its adapter then resamples what the graph brings at the server's own
// quality.
#pragma once

#include <cstdint>

#include <pipewire/pipewire.h>

class SinkFormatWatch {
public:
    // Called on the loop's thread with each rate that the sink's Format names.
    using Notify = void (*)(void* owner, uint32_t rate);
    // Under the loop's lock, as is the destructor.
    SinkFormatWatch(pw_core* core, pw_stream* stream, Notify notify, void* owner);
    ~SinkFormatWatch();
    SinkFormatWatch(const SinkFormatWatch&) = delete;
    SinkFormatWatch& operator=(const SinkFormatWatch&) = delete;

    // Asks the sink for its Format again, for an answer that is newer than what came before.
    void refresh();

private:
    static void global(void* watch, uint32_t id, uint32_t permissions, const char* type,
                       uint32_t version, const spa_dict* props);
    static void globalRemoved(void* watch, uint32_t id);
    static void param(void* watch, int seq, uint32_t id, uint32_t index, uint32_t next,
                      const spa_pod* param);
    void follow(uint32_t sink);
    void release();

    static const pw_registry_events registryEvents;
    static const pw_node_events nodeEvents;

    pw_stream* stream_;
    Notify notify_;
    void* owner_;
    pw_registry* registry_ = nullptr;
    spa_hook registryListener_{};
    uint32_t sinkId_ = SPA_ID_INVALID;
    pw_proxy* sink_ = nullptr;
    spa_hook sinkListener_{};
};
