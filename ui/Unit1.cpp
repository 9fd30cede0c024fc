#include "Unit1.h"

#include "desktop_shell.h"
#include "generator.h"
#include "system_services.h"

uint8_t StopFlag = 0;
TForm1* Form1 = nullptr;

namespace {

constexpr const char* kFontName = "MS Sans Serif";
constexpr int32_t kLowestFrequency = 1;
constexpr int32_t kHighestFrequency = 22000;
constexpr const char* kRefused = "Wiedergabe kann nicht gestartet werden.";
constexpr uint8_t kStopRequested = 10;
// The frequency steps stop at the range's ends; the amplitude steps at 5 % and 100 %.
constexpr int32_t kFrequencyStep = 10;
constexpr int32_t kAmplitudeStep = 5;
constexpr int32_t kFullAmplitude = 100;
// The sweep rises by 1 Hz every 25 ms: 40 Hz a second.
constexpr uint32_t kSweepPause = 25;

DesktopShell shell;

// Frequency holds whole numbers only, also beyond 32 bits after steps above the largest field
// value.
std::string frequencyText()
{
    return IntToStr(static_cast<int64_t>(Frequency));
}

template <typename Control>
Control* place(QWidget* parent, int left, int top, int width, int height, int tabOrder = 0)
{
    auto* control = new Control(parent); // owned by its Qt parent
    control->SetBounds(left, top, width, height);
    control->TabOrder = tabOrder;
    return control;
}

TLabel* label(QWidget* parent, int left, int top, int width, int height, const char* caption,
              const TColor& color, int pixelHeight)
{
    auto* control = place<TLabel>(parent, left, top, width, height);
    control->SetFont(kFontName, pixelHeight, color);
    control->SetCaption(caption);
    return control;
}

TButton* button(QWidget* parent, int left, int top, int width, int height, const char* caption,
                int tabOrder)
{
    auto* control = place<TButton>(parent, left, top, width, height, tabOrder);
    control->SetCaption(caption);
    return control;
}

TGroupBox* groupBox(QWidget* parent, int left, int top, int width, int height,
                    const char* caption, int tabOrder)
{
    auto* control = place<TGroupBox>(parent, left, top, width, height, tabOrder);
    control->SetCaption(caption);
    return control;
}

TEdit* edit(QWidget* parent, int left, int top, const char* text, const TColor& color,
            int maxLength, int tabOrder)
{
    auto* control = place<TEdit>(parent, left, top, 41, 21, tabOrder);
    control->SetText(text);
    control->SetColor(color);
    control->SetMaxLength(maxLength);
    return control;
}

} // namespace

TForm1::TForm1()
{
    SetCaption(" Vers.3.2                      \u00a9 2026 die nfgen-Entwickler");
    SetOuterBounds(195, 118, 359, 323);
    SetColor(clBtnFace);
    SetFont(kFontName, 11, clWindowText);

    Label1 = label(this, 16, 56, 82, 24, "Frequenz", clTeal, 19);
    Label2 = label(this, 16, 136, 85, 24, "Amplitude", clRed, 19);
    Label5 = label(this, 32, 98, 3, 16, "", clRed, 13);
    Button1 = button(this, 16, 256, 89, 25, "Ton ein", 0);
    BitBtn1 = place<TBitBtn>(this, 240, 256, 89, 25, 1);
    BitBtn1->SetKind(TBitBtnKind::bkClose);
    Button2 = button(this, 128, 256, 89, 25, "Ton aus", 2);

    GroupBox2 = groupBox(this, 248, 120, 81, 49, "down/up", 3);
    Button5 = button(GroupBox2, 48, 16, 25, 25, "+5", 0);
    Button6 = button(GroupBox2, 8, 16, 25, 25, "-5", 1);

    GroupBox1 = groupBox(this, 112, 120, 121, 49, " Amplitude", 4);
    GroupBox1->SetFont(kFontName, 11, clWindowText);
    Label4 = label(GroupBox1, 96, 16, 15, 24, "%", clRed, 20);
    Edit2 = edit(GroupBox1, 24, 16, "50", clRed, 3, 0);

    GroupBox3 = groupBox(this, 112, 40, 121, 49, "Frequenz", 5);
    Label3 = label(GroupBox3, 88, 16, 23, 24, "Hz", clTeal, 20);
    Edit1 = edit(GroupBox3, 24, 16, "1000", clLime, 5, 0);

    GroupBox4 = groupBox(this, 248, 40, 81, 49, "down/up", 6);
    Button3 = button(GroupBox4, 8, 16, 25, 25, "-10", 0);
    Button4 = button(GroupBox4, 48, 16, 25, 25, "+10", 1);

    StaticText1 = place<TStaticText>(this, 16, 8, 313, 28, 7);
    StaticText1->SetFont(kFontName, 19, clPurple);
    StaticText1->SetCaption("Stereo NF - Generator    1...22000 Hz");

    GroupBox5 = groupBox(this, 16, 184, 313, 49, "Sweep", 8);
    Label6 = label(GroupBox5, 8, 16, 27, 16, "Start", clTeal, 13);
    Label7 = label(GroupBox5, 88, 16, 16, 16, "Hz", clTeal, 13);
    Label7->SetColor(clBtnFace);
    Label8 = label(GroupBox5, 112, 16, 36, 16, "Stopp", clTeal, 13);
    Label9 = label(GroupBox5, 200, 16, 16, 16, "Hz", clTeal, 13);
    Edit3 = edit(GroupBox5, 40, 16, "", clMoneyGreen, 5, 0);
    Edit4 = edit(GroupBox5, 152, 16, "", clMoneyGreen, 5, 1);
    Button7 = button(GroupBox5, 224, 16, 75, 25, "Start/Repeat", 2);

    // Each field is read out by the label beside it.
    Label1->SetFocusControl(Edit1);
    Label2->SetFocusControl(Edit2);
    Label6->SetFocusControl(Edit3);
    Label8->SetFocusControl(Edit4);

    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };
    Button3->OnClick = [this](TObject* sender) { Button3Click(sender); };
    Button4->OnClick = [this](TObject* sender) { Button4Click(sender); };
    Button5->OnClick = [this](TObject* sender) { Button5Click(sender); };
    Button6->OnClick = [this](TObject* sender) { Button6Click(sender); };
    Button7->OnClick = [this](TObject* sender) { Button7Click(sender); };

    FormCreate(this);
}

void TForm1::FormCreate(TObject*)
{
    Edit3->SetText(IntToStr(300));
    Edit4->SetText(IntToStr(3000));
    StopFlag = 0;
}

bool TForm1::StartSequence(TEdit* frequencyField, bool startsSweep)
{
    VersionCheck(shell);
    if (startsSweep)
        StopFlag = 0;
    StopSequence();
    if (!OpenSequence(*this, Stream))
        return false;
    Phase = 0.0;
    Label5->SetCaption("");
    Frequency = StrToInt(frequencyField->Text());
    if (Frequency < kLowestFrequency || Frequency > kHighestFrequency) {
        Label5->SetCaption(kRefused);
        return false;
    }
    AmplitudePercent = StrToInt(Edit2->Text());
    ApplyAmplitudeRule();
    return PlaybackStart(*this, Stream);
}

void TForm1::Button1Click(TObject*)
{
    StartSequence(Edit1);
}

void TForm1::Button2Click(TObject*)
{
    StopSequence();
    StopFlag = kStopRequested;
}

// The step buttons write the generator directly, so a playing tone follows at its next sample
// and keeps its phase. Each compares the value before its step: the opposite step enables a
// button again only when that value passes the test, so "+10" from 1 leaves "-10" disabled.
void TForm1::Button3Click(TObject*)
{
    Frequency = StrToInt(Edit1->Text());
    if (Frequency < kHighestFrequency + kFrequencyStep)
        Button4->SetEnabled(true);
    Frequency = Frequency - kFrequencyStep;
    if (Frequency < kLowestFrequency) {
        Button3->SetEnabled(false);
        Frequency = kLowestFrequency;
    }
    Edit1->SetText(frequencyText());
}

void TForm1::Button4Click(TObject*)
{
    Frequency = StrToInt(Edit1->Text());
    if (Frequency > kLowestFrequency)
        Button3->SetEnabled(true);
    Frequency = Frequency + kFrequencyStep;
    // 11 comes from the floor of 1 that "-10" holds; the steps stay on the tens.
    if (Frequency == kLowestFrequency + kFrequencyStep)
        Frequency = kFrequencyStep;
    if (Frequency >= kHighestFrequency)
        Button4->SetEnabled(false);
    Edit1->SetText(frequencyText());
}

void TForm1::Button5Click(TObject*)
{
    AmplitudePercent = StrToInt(Edit2->Text());
    if (AmplitudePercent > 0)
        Button6->SetEnabled(true);
    AmplitudePercent = AmplitudePercent + kAmplitudeStep;
    if (AmplitudePercent >= kFullAmplitude)
        Button5->SetEnabled(false);
    ApplyAmplitudeRule();
    Edit2->SetText(IntToStr(AmplitudePercent));
}

void TForm1::Button6Click(TObject*)
{
    AmplitudePercent = StrToInt(Edit2->Text());
    if (AmplitudePercent <= kFullAmplitude)
        Button5->SetEnabled(true);
    AmplitudePercent = AmplitudePercent - kAmplitudeStep;
    if (AmplitudePercent <= kAmplitudeStep)
        Button6->SetEnabled(false);
    ApplyAmplitudeRule();
    Edit2->SetText(IntToStr(AmplitudePercent));
}

// Every other command can run nested inside the pauses; they meet the sweep in Frequency,
// StopFlag and Edit1.
void TForm1::Button7Click(TObject*)
{
    if (!StartSequence(Edit3, true))
        return;
    const int32_t start = StrToInt(Edit3->Text());
    const int32_t stop = StrToInt(Edit4->Text());
    Frequency = start;
    // Compared before subtracting: a stop far below the start would overflow the count.
    if (stop > start) {
        for (int32_t steps = stop - start; steps > 0; --steps) {
            Frequency = Frequency + 1;
            Delay(kSweepPause);
            Edit1->SetText(frequencyText());
            // "Ton aus" has closed the output already.
            if (StopFlag == kStopRequested)
                return;
        }
    }
    StopSequence();
}

void TForm1::Delay(uint32_t ms)
{
    const uint32_t start = GetTickCount();
    // Modulo 2^32, so the counter may wrap during the pause.
    for (uint32_t passed; (passed = GetTickCount() - start) < ms;) {
        TMsg message;
        PeekMessage(message);
        if (message.quit) {
            // Every later pause, and at last the main loop, must see it too.
            PostQuitMessage(message.exitCode);
            return;
        }
        TranslateMessage(message);
        DispatchMessage(message, ms - passed);
    }
}

void TForm1::ShowErrorBox(const std::string& text)
{
    ShowMessageBox(this, text, "", BoxIcon::None);
}

void* TForm1::WindowHandle()
{
    return reinterpret_cast<void*>(winId());
}
