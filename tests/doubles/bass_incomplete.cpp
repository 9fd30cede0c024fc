// An audio library that lacks BASS_ErrorGetCode, for the test that the program refuses it at
// load. Nothing here is ever called.
#include "bass.h"

uint32_t BASS_GetVersion()
{
    return BASS_VERSION_2_3;
}

BASS_Bool BASS_Init(int, uint32_t, uint32_t, void*, const void*)
{
    return 0;
}

BASS_Handle BASS_StreamCreate(uint32_t, uint32_t, uint32_t, BASS_StreamProc*, void*)
{
    return 0;
}

BASS_Bool BASS_ChannelPlay(BASS_Handle, BASS_Bool)
{
    return 0;
}

BASS_Bool BASS_Stop()
{
    return 0;
}

BASS_Bool BASS_Free()
{
    return 0;
}
