// Whether the server has made every link from a stream's node active, on PipeWire's loop
// thread. The server activates each channel's link of a new stream on its own, the second at
// times just as the stream first runs (PipeWire 1.4): a tone that starts before the stream's
// side of it carries frames reaches the sink with that channel silent for a whole cycle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <pipewire/pipewire.h>

class LinkWatch {
public:
    // Called on the loop's thread when at least `links` links leave the stream's node and
    // all of them are active, once.
    using Notify = void (*)(void* owner);
    // Under the loop's lock, as is the destructor.
    LinkWatch(pw_core* core, pw_stream* stream, uint32_t links, Notify notify, void* owner);
    ~LinkWatch();
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

private:
    struct Link {
        LinkWatch* watch;
        uint32_t id;
        pw_proxy* proxy;
        spa_hook listener;
        bool active;
    };

    static void global(void* watch, uint32_t id, uint32_t permissions, const char* type,
                       uint32_t version, const spa_dict* props);
    static void globalRemoved(void* watch, uint32_t id);
    static void info(void* link, const pw_link_info* info);
    void judge();

    static const pw_registry_events registryEvents;
    static const pw_link_events linkEvents;

    pw_stream* stream_;
    uint32_t wanted_;
    Notify notify_;
    void* owner_;
    bool told_ = false;
    pw_registry* registry_ = nullptr;
    spa_hook registryListener_{};
    std::vector<std::unique_ptr<Link>> links_;
};
