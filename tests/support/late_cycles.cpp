/*
 * Connects to the test's PipeWire server as a client and adds up the late cycles that its profiles
 * report. The constructor builds loop, context, core and registry in that order, and waits until
 * the profiler has been announced and bound. From then on the callbacks run on the loop's thread:
 * each profile passes through noteBlock and noteXruns into late_, and then raises profiles_.
 * count() reads these two atomics from the test's thread without the loop's lock. Where the setup
 * ends before the bind, profiler_ stays null and count() returns 0.
 */
#include "late_cycles.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <pipewire/extensions/profiler.h>
#include <pipewire/impl.h>
#include <spa/param/profiler.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>

namespace {

// A node's state as the cycle ended: woken for it, or running, but not finished.
constexpr int32_t kTriggered = 1;
constexpr int32_t kAwake = 2;
// A driver's own count of its late cycles, apart from the nodes' ids.
constexpr uint32_t kDriverCount = 1u << 31;
// The profiles to wait for: the one under way may have been made before count() was called.
constexpr uint64_t kProfilesToAwait = 2;
// Two profiles at one a second take up to two seconds, which leaves half a second to spare.
constexpr auto kProfileBound = std::chrono::milliseconds(2500);
// Holds for each of the two rounds in the constructor, not for both together.
constexpr auto kSyncBound = std::chrono::seconds(2);

} // namespace

LateCycles::LateCycles()
{
    // Leaves every pointer null, which the destructor and count() take as nothing to do.
    if (std::getenv("NFGEN_TEST_SINK") == nullptr)
        return;
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("nfgen-test-profile", nullptr);
    if (loop_ == nullptr)
        return;
    context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
    // The profiler's side of the protocol, as pw-top loads it.
    if (context_ == nullptr ||
        pw_context_load_module(context_, PW_EXTENSION_MODULE_PROFILER, nullptr, nullptr) == nullptr ||
        pw_thread_loop_start(loop_) < 0)
        return;
    // The loop's thread runs from here on, so the calls below need its lock. The timed wait gives
    // the lock up while it waits, which lets the callbacks in.
    pw_thread_loop_lock(loop_);
    core_ = pw_context_connect(context_, nullptr, 0);
    if (core_ != nullptr) {
        // Static because the listener keeps a pointer to this table, which must outlive the
        // constructor.
        static const pw_core_events coreEvents = [] {
            pw_core_events events{};
            events.version = PW_VERSION_CORE_EVENTS;
            events.done = &LateCycles::done;
            return events;
        }();
        pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
        registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        static const pw_registry_events registryEvents = [] {
            pw_registry_events events{};
            events.version = PW_VERSION_REGISTRY_EVENTS;
            events.global = &LateCycles::global;
            return events;
        }();
        pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
        // Twice: the first answer follows the globals, and with them the profiler's bind,
        // which the second answer follows once the server has taken it.
        for (int round = 0; round < 2; ++round) {
            // Cleared and asked under the lock, so done() cannot run before syncSeq_ holds the new
            // number.
            synced_ = false;
            syncSeq_ = pw_core_sync(core_, PW_ID_CORE, syncSeq_);
            const auto until = std::chrono::steady_clock::now() + kSyncBound;
            while (!synced_ && std::chrono::steady_clock::now() < until)
                pw_thread_loop_timed_wait(loop_, 1);
        }
    }
    pw_thread_loop_unlock(loop_);
}

LateCycles::~LateCycles()
{
    if (loop_ == nullptr)
        return;
    // Stopped first, and without the lock, as it joins the loop's thread. No callback runs after
    // it, so the rest needs no lock. What follows goes from the proxies to the core, the context
    // and the loop, each before what it was made from.
    pw_thread_loop_stop(loop_);
    if (profiler_ != nullptr) {
        spa_hook_remove(&profilerListener_);
        pw_proxy_destroy(profiler_);
    }
    if (registry_ != nullptr) {
        spa_hook_remove(&registryListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
    }
    if (core_ != nullptr) {
        spa_hook_remove(&coreListener_);
        pw_core_disconnect(core_);
    }
    if (context_ != nullptr)
        pw_context_destroy(context_);
    pw_thread_loop_destroy(loop_);
}

size_t LateCycles::count()
{
    if (profiler_ == nullptr)
        return 0;
    // With 7 profiles seen, it returns once the ninth is in, or at the bound with what was counted
    // by then.
    const uint64_t seen = profiles_;
    const auto until = std::chrono::steady_clock::now() + kProfileBound;
    while (profiles_ < seen + kProfilesToAwait && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return late_;
}

void LateCycles::done(void* data, uint32_t id, int seq)
{
    auto* self = static_cast<LateCycles*>(data);
    // An answer to an earlier round that ran out of time carries another number and is passed
    // over.
    if (id == PW_ID_CORE && seq == self->syncSeq_) {
        self->synced_ = true;
        pw_thread_loop_signal(self->loop_, false);
    }
}

void LateCycles::global(void* data, uint32_t id, uint32_t, const char* type, uint32_t,
                        const spa_dict*)
{
    auto* self = static_cast<LateCycles*>(data);
    // Only the first profiler is bound, since there is one proxy and one listener hook to hold it.
    if (self->profiler_ != nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Profiler) != 0)
        return;
    static const pw_profiler_events profilerEvents = [] {
        pw_profiler_events events{};
        events.version = PW_VERSION_PROFILER_EVENTS;
        events.profile = &LateCycles::profile;
        return events;
    }();
    self->profiler_ = static_cast<pw_proxy*>(
        pw_registry_bind(self->registry_, id, type, PW_VERSION_PROFILER, 0));
    if (self->profiler_ != nullptr)
        pw_proxy_add_object_listener(self->profiler_, &self->profilerListener_, &profilerEvents,
                                     self);
}

// One profile holds one object for each cycle: the driver's counts, then a block for the
// driver and one for each node that it ran.
void LateCycles::profile(void* data, const spa_pod* pod)
{
    auto* self = static_cast<LateCycles*>(data);
    const void* body = SPA_POD_BODY_CONST(pod);
    for (auto* cycle = static_cast<const spa_pod*>(body);
         spa_pod_is_inside(body, SPA_POD_BODY_SIZE(pod), cycle);
         cycle = static_cast<const spa_pod*>(spa_pod_next(cycle))) {
        if (!spa_pod_is_object_type(cycle, SPA_TYPE_OBJECT_Profiler))
            continue;
        const auto* object = reinterpret_cast<const spa_pod_object*>(cycle);
        // Stays -1 where the cycle brings no count that can be read, and then nothing is noted for
        // the driver.
        int32_t driverXruns = -1;
        uint32_t driver = 0;
        for (const spa_pod_prop* property = spa_pod_prop_first(&object->body);
             spa_pod_prop_is_inside(&object->body, SPA_POD_BODY_SIZE(object), property);
             property = spa_pod_prop_next(property)) {
            if (property->key == SPA_PROFILER_info) {
                int64_t cycles = 0;
                float load[3] = {};
                spa_pod_parse_struct(&property->value, SPA_POD_Long(&cycles),
                                     SPA_POD_Float(&load[0]), SPA_POD_Float(&load[1]),
                                     SPA_POD_Float(&load[2]), SPA_POD_Int(&driverXruns));
            } else if (property->key == SPA_PROFILER_driverBlock ||
                       property->key == SPA_PROFILER_followerBlock) {
                const uint32_t node = self->noteBlock(&property->value);
                if (property->key == SPA_PROFILER_driverBlock)
                    driver = node;
            }
        }
        // Noted after the loop, when the driver's id is known whatever the order of the
        // properties. Driver 40 gets the key 2147483688 here, while the count in its own block
        // stays under 40.
        if (driverXruns >= 0)
            self->noteXruns(driver | kDriverCount, static_cast<uint32_t>(driverXruns));
    }
    // Raised last, so that when count() sees the new number, late_ already holds this profile's
    // late cycles.
    ++self->profiles_;
}

// Reads the fields in the order in which the block holds them; name, times and latency are parsed
// only to reach those behind them. A block that does not parse notes nothing and gives 0.
uint32_t LateCycles::noteBlock(const spa_pod* block)
{
    int32_t node = 0;
    const char* name = nullptr;
    int64_t times[4] = {};
    int32_t status = 0;
    spa_fraction latency{};
    // PipeWire 1.x adds each node's own count of its late cycles.
    int32_t xruns = -1;
    if (spa_pod_parse_struct(block, SPA_POD_Int(&node), SPA_POD_String(&name),
                             SPA_POD_Long(&times[0]), SPA_POD_Long(&times[1]),
                             SPA_POD_Long(&times[2]), SPA_POD_Long(&times[3]),
                             SPA_POD_Int(&status), SPA_POD_Fraction(&latency),
                             SPA_POD_OPT_Int(&xruns)) < 0)
        return 0;
    // The status, the node's own count and the driver's count add to late_ independently, so one
    // late cycle can raise it by more than one.
    if (status == kTriggered || status == kAwake)
        ++late_;
    if (xruns >= 0)
        noteXruns(static_cast<uint32_t>(node), static_cast<uint32_t>(xruns));
    return static_cast<uint32_t>(node);
}

void LateCycles::noteXruns(uint32_t key, uint32_t xruns)
{
    // The first count seen is only the baseline, as its late cycles came before. Counts of 5, 5
    // and 8 add 0, 0 and 3; a lower count changes nothing.
    const auto [known, first] = xruns_.emplace(key, xruns);
    if (!first && xruns > known->second) {
        late_ += xruns - known->second;
        known->second = xruns;
    }
}
