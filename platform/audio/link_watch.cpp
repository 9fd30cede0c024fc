/*
 * Follows a stream's links through registry events: global binds each link that leaves the
 * stream's node, info records its state, and globalRemoved drops it. A state change leads to
 * judge, which decides whether to call notify_. PipeWire holds raw pointers to the watch and its
 * Link objects, so hooks come off before that memory is freed.
 */
#include "link_watch.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

const pw_registry_events LinkWatch::registryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = &LinkWatch::global;
    events.global_remove = &LinkWatch::globalRemoved;
    return events;
}();

const pw_link_events LinkWatch::linkEvents = [] {
    pw_link_events events{};
    events.version = PW_VERSION_LINK_EVENTS;
    events.info = &LinkWatch::info;
    return events;
}();

LinkWatch::LinkWatch(pw_core* core, pw_stream* stream, uint32_t links, Notify notify,
                     void* owner)
    : stream_(stream), wanted_(links), notify_(notify), owner_(owner)
{
    registry_ = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
    // Without a registry no event arrives, and notify_ is never called.
    if (registry_ != nullptr)
        pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
}

LinkWatch::~LinkWatch()
{
    for (const auto& link : links_) {
        spa_hook_remove(&link->listener);
        pw_proxy_destroy(link->proxy);
    }
    if (registry_ != nullptr) {
        spa_hook_remove(&registryListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    }
}

void LinkWatch::global(void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                       const spa_dict* props)
{
    auto* watch = static_cast<LinkWatch*>(data);
    if (watch->told_ || props == nullptr || std::string_view(type) != PW_TYPE_INTERFACE_Link)
        return;
    const char* output = spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE);
    const uint32_t node = pw_stream_get_node_id(watch->stream_);
    // The property is decimal text: "42" matches node 42. While the stream has no node id, links
    // are passed over.
    if (output == nullptr || node == SPA_ID_INVALID || std::strtoul(output, nullptr, 10) != node)
        return;
    auto* proxy = static_cast<pw_proxy*>(
        pw_registry_bind(watch->registry_, id, PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, 0));
    if (proxy == nullptr)
        return;
    // On the heap, since PipeWire keeps the addresses of the link and its listener while links_
    // may reallocate.
    auto link = std::make_unique<Link>(Link{watch, id, proxy, {}, false});
    pw_proxy_add_object_listener(proxy, &link->listener, &linkEvents, link.get());
    watch->links_.push_back(std::move(link));
}

void LinkWatch::globalRemoved(void* data, uint32_t id)
{
    auto* watch = static_cast<LinkWatch*>(data);
    const auto gone = std::find_if(watch->links_.begin(), watch->links_.end(),
                                   [id](const auto& link) { return link->id == id; });
    if (gone == watch->links_.end())
        return;
    // The hook lives inside the Link that erase frees, so it goes first.
    spa_hook_remove(&(*gone)->listener);
    pw_proxy_destroy((*gone)->proxy);
    watch->links_.erase(gone);
}

void LinkWatch::info(void* data, const pw_link_info* info)
{
    auto* link = static_cast<Link*>(data);
    if ((info->change_mask & PW_LINK_CHANGE_MASK_STATE) == 0)
        return;
    link->active = info->state == PW_LINK_STATE_ACTIVE;
    link->watch->judge();
}

void LinkWatch::judge()
{
    // With wanted_ at 2, one active link is too few, and two with one inactive also wait. The size
    // test matters because all_of is true for an empty list.
    if (told_ || links_.size() < wanted_ ||
        !std::all_of(links_.begin(), links_.end(), [](const auto& link) { return link->active; }))
        return;
    // Set before the call, so that a judge reached from within notify_ returns early.
    told_ = true;
    notify_(owner_);
}
