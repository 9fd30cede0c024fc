#include "audio_output.h"

#include "generator.h"

void VersionCheck(ProgramShell& shell)
{
    if ((BASS_GetVersion() >> 16) != RequiredLibraryVersion) {
        shell.ShowVersionError("Falsche Version der BASS.dll geladen!");
        shell.Exit(0);
    }
}

void StopSequence()
{
    BASS_Stop();
    BASS_Free();
}

bool OpenSequence(OutputWindow& window, BASS_Handle& stream)
{
    if (!BASS_Init(-1, SampleRate, 0, window.WindowHandle(), nullptr)) {
        window.ShowError("Default-Soundkarte kann nicht gestartet werden!");
        return false;
    }
    stream = BASS_StreamCreate(SampleRate, 2, 0, SineStreamProc, nullptr);
    if (stream == 0) {
        window.ShowError("User-Stream kann nicht angelegt werden!");
        return false;
    }
    return true;
}

bool PlaybackStart(OutputWindow& window, BASS_Handle stream)
{
    if (!BASS_ChannelPlay(stream, 0)) {
        window.ShowError("Wiedergabe kann nicht gestartet werden.");
        return false;
    }
    return true;
}

std::string ErrorBoxText(const std::string& message)
{
    return message + "\r\n(error code: " + std::to_string(BASS_ErrorGetCode()) + ")";
}
