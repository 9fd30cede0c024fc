// The one window: the tone's frequency and amplitude, "Ton ein" and "Ton aus", the step
// buttons and the sweep.
#pragma once

#include <cstdint>

#include "audio_output.h"
#include "buttons.h"
#include "forms.h"
#include "stdctrls.h"

// 10 after every "Ton aus", which a running sweep takes as its end; 0 from the window's creation
// and from the start of each sweep.
extern uint8_t StopFlag;

class TForm1 : public TForm, public OutputWindow {
public:
    TForm1();

    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label5;
    TButton* Button1;
    TBitBtn* BitBtn1;
    TButton* Button2;
    TGroupBox* GroupBox2;
    TButton* Button5;
    TButton* Button6;
    TGroupBox* GroupBox1;
    TLabel* Label4;
    TEdit* Edit2;
    TGroupBox* GroupBox3;
    TLabel* Label3;
    TEdit* Edit1;
    TGroupBox* GroupBox4;
    TButton* Button3;
    TButton* Button4;
    TStaticText* StaticText1;
    TGroupBox* GroupBox5;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label8;
    TLabel* Label9;
    TEdit* Edit3;
    TEdit* Edit4;
    TButton* Button7;

    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button6Click(TObject* Sender);
    void Button7Click(TObject* Sender);

    // Lets `ms` milliseconds of the tick counter pass while the window goes on handling its
    // input, so other commands run nested inside; ends at once on the quit request, which it
    // leaves in the queue.
    void Delay(uint32_t ms);

    void ShowErrorBox(const std::string& text) override;
    void* WindowHandle() override;

private:
    // Reopens the output and plays the frequency of `frequencyField` at the amplitude of
    // Edit2; true once playback runs. A sweep clears StopFlag once the version is known good.
    bool StartSequence(TEdit* frequencyField, bool startsSweep = false);

    BASS_Handle Stream = 0;
};

extern TForm1* Form1;
