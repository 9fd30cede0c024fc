// Counts the cycles of the private test server's graph in which a node came late: still
// running when the cycle had to end, as its profiler tells them (what pw-top shows as ERR).
// A stream late with its first cycle loses that cycle's frames: the sink plays the cycle
// without them, and the stream's next buffer takes the place of the late one. Only the
// server's own profile tells such a start from one that our library lost. Away from the test
// server (no NFGEN_TEST_SINK in the environment, or no PipeWire server there) it counts none.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>

#include <pipewire/pipewire.h>

class LateCycles {
public:
    // Counts from here on, once the server has bound the profiler for it.
    LateCycles();
    ~LateCycles();
    LateCycles(const LateCycles&) = delete;
    LateCycles& operator=(const LateCycles&) = delete;

    // The late cycles up to now: it waits for the profile of the cycles until now, which the
    // server sends once a second at the least.
    size_t count();

private:
    static void global(void* self, uint32_t id, uint32_t permissions, const char* type,
                       uint32_t version, const spa_dict* props);
    static void profile(void* self, const spa_pod* pod);
    static void done(void* self, uint32_t id, int seq);
    // The block's node, whose lateness it notes.
    uint32_t noteBlock(const spa_pod* block);
    void noteXruns(uint32_t node, uint32_t xruns);

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_registry* registry_ = nullptr;
    pw_proxy* profiler_ = nullptr;
    spa_hook coreListener_{};
    spa_hook registryListener_{};
    spa_hook profilerListener_{};
    int syncSeq_ = 0;
    bool synced_ = false;                // the loop thread's, read under its lock
    std::map<uint32_t, uint32_t> xruns_; // the loop thread's: each node's count when first seen
    std::atomic<size_t> late_{0};
    std::atomic<uint64_t> profiles_{0};
};
