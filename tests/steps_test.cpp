// The step buttons "-10", "+10", "+5" and "-5" on the window, against the stand-in library:
// what each click leaves in the fields, the buttons and the generator.
#include <gtest/gtest.h>

#include <sstream>

#include "box_answerer.h"
#include "generator.h"
#include "window_fixture.h"

namespace {

struct StepCase {
    // What the user does, in order: a button's caption, "Ton ein", or FIELD=TEXT for typing.
    const char* actions;
    const char* edit1;
    const char* edit2;
    // "-10", "+10", "+5", "-5" in this order: 1 enabled, 0 disabled.
    const char* enabled;
    double frequency;
    int32_t percent;
    double amplitude;
    const char* box = ""; // the conversion error shown, if any
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.actions;
}

std::string enabledStates()
{
    std::string states;
    for (TButton* button : {Form1->Button3, Form1->Button4, Form1->Button5, Form1->Button6})
        states += button->Enabled() ? '1' : '0';
    return states;
}

void perform(const std::string& action)
{
    TForm1& f = *Form1;
    if (action.starts_with("Edit1="))
        f.Edit1->SetText(action.substr(6));
    else if (action.starts_with("Edit2="))
        f.Edit2->SetText(action.substr(6));
    else if (action == "TonEin")
        click(f.Button1);
    else if (action == "-10")
        click(f.Button3);
    else if (action == "+10")
        click(f.Button4);
    else if (action == "+5")
        click(f.Button5);
    else if (action == "-5")
        click(f.Button6);
    else
        FAIL() << "unknown action " << action;
}

class StepButtons : public WindowTest, public testing::WithParamInterface<StepCase> {};

TEST_P(StepButtons, LeaveFieldsButtonsAndGeneratorAsTheUserExpects)
{
    const StepCase& c = GetParam();
    // A level that no step produces, to see which values a step leaves alone.
    Frequency = 1234.0;
    AmplitudePercent = 7;
    ApplyAmplitudeRule();
    BoxAnswerer answerer;
    std::istringstream actions(c.actions);
    for (std::string action; actions >> action;)
        perform(action);

    EXPECT_EQ(Form1->Edit1->Text(), c.edit1);
    EXPECT_EQ(Form1->Edit2->Text(), c.edit2);
    EXPECT_EQ(enabledStates(), c.enabled);
    EXPECT_EQ(Frequency.load(), c.frequency);
    EXPECT_EQ(AmplitudePercent, c.percent);
    EXPECT_DOUBLE_EQ(Amplitude.load(), c.amplitude);
    if (*c.box == '\0') {
        EXPECT_TRUE(answerer.seen.empty());
    } else {
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen.front().text, c.box);
    }
}

constexpr double kSeven = 7 * 32767 / 100.0;

INSTANTIATE_TEST_SUITE_P(
    Steps, StepButtons,
    testing::Values(
        StepCase{"+10", "1010", "50", "1111", 1010, 7, kSeven},
        // The floor of 1 disables "-10"; "+10" from 1 lands on 10 and enables it only from
        // there on, since it compares the value before the step.
        StepCase{"Edit1=5 -10", "1", "50", "0111", 1, 7, kSeven},
        StepCase{"Edit1=5 -10 +10", "10", "50", "0111", 10, 7, kSeven},
        StepCase{"Edit1=5 -10 +10 +10", "20", "50", "1111", 20, 7, kSeven},
        StepCase{"Edit1=11 -10", "1", "50", "1111", 1, 7, kSeven},
        StepCase{"Edit1=11 -10 -10", "1", "50", "0111", 1, 7, kSeven},
        // The top end disables "+10" but does not limit the value.
        StepCase{"Edit1=21990 +10", "22000", "50", "1011", 22000, 7, kSeven},
        StepCase{"Edit1=21995 +10", "22005", "50", "1011", 22005, 7, kSeven},
        StepCase{"Edit1=21990 +10 -10", "21990", "50", "1111", 21990, 7, kSeven},
        StepCase{"Edit1=21990 +10 Edit1=22010 -10", "22000", "50", "1011", 22000, 7, kSeven},
        StepCase{"Edit1=22010 -10", "22000", "50", "1111", 22000, 7, kSeven},
        // A disabled end button stays so when the field changes any other way.
        StepCase{"Edit1=21990 +10 Edit1=1000 TonEin", "1000", "50", "1011", 1000, 50, 16383.5},
        StepCase{"Edit1=-10 +10", "0", "50", "1111", 0, 7, kSeven},
        StepCase{"Edit1=5 -10 Edit1=-10 +10", "0", "50", "0111", 0, 7, kSeven},
        StepCase{"+5 +5 +5 +5 +5 +5 +5 +5 +5 +5", "1000", "100", "1101", 1234, 100, 32767},
        StepCase{"Edit2=10 -5", "1000", "5", "1110", 1234, 5, 1638.35},
        // Each amplitude step enables the opposite one again, "-5" from 100 included.
        StepCase{"Edit2=10 -5 +5", "1000", "10", "1111", 1234, 10, 3276.7},
        StepCase{"Edit2=95 +5 -5", "1000", "95", "1111", 1234, 95, 31128.65},
        StepCase{"Edit2=10 -5 Edit2=0 +5", "1000", "5", "1110", 1234, 5, 1638.35},
        StepCase{"Edit2=0 +5", "1000", "5", "1111", 1234, 5, 1638.35},
        // Beyond 100 % the level is not limited: "-5" from 103 enables nothing.
        StepCase{"Edit2=98 +5", "1000", "103", "1101", 1234, 103, 33750.01},
        StepCase{"Edit2=98 +5 -5", "1000", "98", "1101", 1234, 98, 32111.66},
        // A text that is no whole number: the error box, and nothing changes.
        StepCase{"Edit1=abc +10", "abc", "50", "1111", 1234, 7, kSeven,
                 "'abc' is not a valid integer value."},
        StepCase{"Edit1=1x -10", "1x", "50", "1111", 1234, 7, kSeven,
                 "'1x' is not a valid integer value."},
        // "x5" is a hexadecimal 5.
        StepCase{"Edit2=x5 -5", "1000", "0", "1110", 1234, 0, 0},
        StepCase{"Edit2= +5", "1000", "", "1111", 1234, 7, kSeven,
                 "'' is not a valid integer value."}));

} // namespace
