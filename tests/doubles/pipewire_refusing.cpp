// Loaded before PipeWire's client library: its stream connection refused, as a server that
// does not take the stream would answer.
#include <cerrno>

#include <pipewire/stream.h>

extern "C" int pw_stream_connect(pw_stream*, pw_direction, uint32_t, pw_stream_flags,
                                 const spa_pod**, uint32_t)
{
    return -EACCES;
}
