#include "audio_output.h"

#include "generator.h"

namespace {

// The window's box for a failed library call: the message and, on a second line, the
// library's error code, fetched before any other call into the library.
void ShowError(OutputWindow& window, const std::string& message)
{
    window.ShowErrorBox(message + "\r\n(error code: " + std::to_string(BASS_ErrorGetCode()) + ")");
}

} // namespace

void VersionCheck(ProgramShell& shell)
{
    if ((BASS_GetVersion() >> 16) != RequiredLibraryVersion) {
        shell.ShowVersionError("Falsche Version der BASS.dll geladen!");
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
        ShowError(window, "Default-Soundkarte kann nicht gestartet werden!");
        return false;
    }
    stream = BASS_StreamCreate(SampleRate, 2, 0, SineStreamProc, nullptr);
    if (stream == 0) {
        ShowError(window, "User-Stream kann nicht angelegt werden!");
        return false;
    }
    return true;
}

bool PlaybackStart(OutputWindow& window, BASS_Handle stream)
{
    if (!BASS_ChannelPlay(stream, 0)) {
        ShowError(window, "Wiedergabe kann nicht gestartet werden.");
        return false;
    }
    return true;
}

