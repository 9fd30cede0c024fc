// The process's one PipeWire client: a thread loop whose thread (nfgen-audio) runs the events,
// a context whose data thread, real-time where the process may be, processes the streams, and
// the connection to the server. Made by the first stream and kept for the process's life, so
// that the data thread asks for real time once (rtkit grants a user only so many requests in a
// burst of them) and the desktop's tools list one client however often the tone starts. Only
// the connection is made anew, once the server has gone and come back.
#pragma once

#include <string>

#include <pipewire/pipewire.h>

class PipeWireClient {
public:
    // The one client; nothing of it is taken down when the program ends.
    static PipeWireClient& instance();

    // Locks the loop and returns a connection to the server, connected anew if the one before
    // broke; or nullptr, with the library's error code and the reason, and the loop unlocked.
    pw_core* lockedCore(int& error, std::string& reason);
    void unlock() { pw_thread_loop_unlock(loop_); }
    pw_thread_loop* loop() const { return loop_; }

private:
    PipeWireClient() = default;
    bool start(std::string& reason);
    static void coreError(void* client, uint32_t id, int, int res, const char* message);
    static const pw_core_events coreEvents;

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    spa_hook coreListener_{};
    // Set on the loop's thread when the server ends the connection (it went away).
    bool broken_ = false;
};
