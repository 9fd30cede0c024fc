/*
 * The entry points log themselves, then take their result from the script that reset() installed;
 * log, script and last error are shared by all of them, so a test resets before it counts calls.
 */
#include "bass_double.h"

namespace bass_double {
namespace {

Script script;
std::vector<Call> log;
int lastError = BASS_OK;

template <typename... Arguments>
void record(const char* name, Arguments... arguments)
{
    // The C-style cast takes integers and pointers alike; a device of -1 is logged as the largest
    // uintptr_t.
    log.push_back({name, {(uintptr_t)(arguments)...}});
}

// Code 5, say, is kept for BASS_ErrorGetCode and gives 0; BASS_OK clears the last error and gives
// 1.
int answer(int error)
{
    lastError = error;
    return error == BASS_OK ? 1 : 0;
}

} // namespace

void reset(const Script& s)
{
    script = s;
    log.clear();
    lastError = BASS_OK;
}

// The live log, not a copy: a later reset() empties it.
const std::vector<Call>& calls()
{
    return log;
}

std::vector<std::string> callNames()
{
    std::vector<std::string> names;
    for (const Call& call : log)
        names.push_back(call.name);
    return names;
}

} // namespace bass_double

using namespace bass_double;

uint32_t BASS_GetVersion()
{
    record("BASS_GetVersion");
    answer(BASS_OK);
    return script.version;
}

BASS_Bool BASS_Init(int device, uint32_t rate, uint32_t flags, void* window, const void* reserved)
{
    record("BASS_Init", device, rate, flags, window, reserved);
    return answer(script.initError);
}

BASS_Handle BASS_StreamCreate(uint32_t rate, uint32_t channels, uint32_t flags,
                              BASS_StreamProc* proc, void* user)
{
    record("BASS_StreamCreate", rate, channels, flags, proc, user);
    return answer(script.createError) ? script.stream : 0;
}

BASS_Bool BASS_ChannelPlay(BASS_Handle handle, BASS_Bool restart)
{
    record("BASS_ChannelPlay", handle, restart);
    return answer(script.playError);
}

BASS_Bool BASS_Stop()
{
    record("BASS_Stop");
    return answer(BASS_OK);
}

BASS_Bool BASS_Free()
{
    record("BASS_Free");
    return answer(BASS_OK);
}

int BASS_ErrorGetCode()
{
    record("BASS_ErrorGetCode");
    // Read without answer(), so asking twice gives the same code.
    return lastError;
}
