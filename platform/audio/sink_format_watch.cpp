/*
 * Finds the node that the stream plays into from the registry's Link objects, and reports the
 * rates that this node's Format names. A link that leaves the stream's node leads to follow(),
 * which binds the node at its other end and subscribes to its Format. The answers, including those
 * that refresh() asks for, arrive in param(), which hands the rate to notify_. sink_ and sinkId_
 * are valid together or both empty; release() returns them to empty.
 */
#include "sink_format_watch.h"

#include <cstdlib>
#include <string_view>

#include <spa/param/audio/format-utils.h>

const pw_registry_events SinkFormatWatch::registryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = &SinkFormatWatch::global;
    events.global_remove = &SinkFormatWatch::globalRemoved;
    return events;
}();

const pw_node_events SinkFormatWatch::nodeEvents = [] {
    pw_node_events events{};
    events.version = PW_VERSION_NODE_EVENTS;
    events.param = &SinkFormatWatch::param;
    return events;
}();

SinkFormatWatch::SinkFormatWatch(pw_core* core, pw_stream* stream, Notify notify, void* owner)
    : stream_(stream), notify_(notify), owner_(owner)
{
    registry_ = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
    if (registry_ != nullptr)
        pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
}

SinkFormatWatch::~SinkFormatWatch()
{
    release();
    if (registry_ != nullptr) {
        spa_hook_remove(&registryListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    }
}

// The links from the stream's node name the sink: one for each channel, all to the same node.
void SinkFormatWatch::global(void* data, uint32_t, uint32_t, const char* type, uint32_t,
                             const spa_dict* props)
{
    auto* watch = static_cast<SinkFormatWatch*>(data);
    if (props == nullptr || std::string_view(type) != PW_TYPE_INTERFACE_Link)
        return;
    const char* output = spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE);
    const char* input = spa_dict_lookup(props, PW_KEY_LINK_INPUT_NODE);
    const uint32_t node = pw_stream_get_node_id(watch->stream_);
    if (output == nullptr || input == nullptr || node == SPA_ID_INVALID ||
        std::strtoul(output, nullptr, 10) != node)
        return;
    watch->follow(static_cast<uint32_t>(std::strtoul(input, nullptr, 10)));
}

void SinkFormatWatch::globalRemoved(void* data, uint32_t id)
{
    auto* watch = static_cast<SinkFormatWatch*>(data);
    // Removals of other objects pass here too, the stream's links among them; the watch lets go
    // only when the bound node itself disappears.
    if (id == watch->sinkId_)
        watch->release();
}

void SinkFormatWatch::follow(uint32_t sink)
{
    // With two channels the second link names the node already bound, and binding it again would
    // only repeat the subscription. A link to another node replaces the old one.
    if (sink == sinkId_)
        return;
    release();
    sink_ = static_cast<pw_proxy*>(
        pw_registry_bind(registry_, sink, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
    if (sink_ == nullptr)
        return;
    // Set only once the bind has succeeded: after a failure, the next link to the same node tries
    // again.
    sinkId_ = sink;
    pw_proxy_add_object_listener(sink_, &sinkListener_, &nodeEvents, this);
    uint32_t format = SPA_PARAM_Format;
    pw_node_subscribe_params(reinterpret_cast<pw_node*>(sink_), &format, 1);
}

void SinkFormatWatch::refresh()
{
    if (sink_ != nullptr)
        pw_node_enum_params(reinterpret_cast<pw_node*>(sink_), 0, SPA_PARAM_Format, 0, 1, nullptr);
}

void SinkFormatWatch::release()
{
    if (sink_ == nullptr)
        return;
    // The hook must leave the old proxy's listener list while that list exists, since the next
    // follow() adds the same hook to another proxy.
    spa_hook_remove(&sinkListener_);
    pw_proxy_destroy(sink_);
    sink_ = nullptr;
    sinkId_ = SPA_ID_INVALID;
}

void SinkFormatWatch::param(void* data, int, uint32_t id, uint32_t, uint32_t,
                            const spa_pod* param)
{
    spa_audio_info_raw format{};
    if (id != SPA_PARAM_Format || param == nullptr ||
        spa_format_audio_raw_parse(param, &format) < 0 || format.rate == 0)
        return;
    auto* watch = static_cast<SinkFormatWatch*>(data);
    watch->notify_(watch->owner_, format.rate);
}
