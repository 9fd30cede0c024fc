// The window against the stand-in audio library: its layout, keyboard order, title rule, and
// what the commands do with the library's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>

#include "bass_double.h"
#include "box_answerer.h"
#include "generator.h"
#include "system_services.h"
#include "window_fixture.h"

namespace {

// One expected control. The layout test compares `bounds` with the widget's position and size
// inside its parent, so a control in a group box is given relative to that box: Button5 at 48, 16
// in GroupBox2, itself at 248, 120, lies at 296, 136 in the form.
struct Row {
    const char* name;
    TControl* control;
    const char* className;
    QWidget* parent;
    QRect bounds;
    std::string caption;
    std::optional<TColor> fontColor; // none: the window's clWindowText
    // In pixels: it is compared with the font's pixelSize(), not with a point size.
    int fontHeight;
    // Background colour. With none given, the background of that control is not checked.
    std::optional<TColor> color;
    // Compared for edit fields alone, so the rows of other controls can leave it at 0.
    int maxLength = 0;
};

// Reads the text through the first class that the control can be cast to. Subclasses are served by
// their base: the table expects "&Close" from a TBitBtn, which has no branch here. A control that
// fits none of the four gives "", so a caption expected of it would show up as a failure.
std::string captionOf(TControl* control)
{
    if (auto* c = dynamic_cast<TButton*>(control))
        return c->Caption();
    if (auto* c = dynamic_cast<TEdit*>(control))
        return c->Text();
    if (auto* c = dynamic_cast<TLabel*>(control))
        return c->Caption();
    if (auto* c = dynamic_cast<TGroupBox*>(control))
        return c->Caption();
    return "";
}

// Qt widgets take their text colour from different palette roles. Asking for the wrong one would
// compare a colour that the control does not draw its text with.
QPalette::ColorRole textRole(TControl* control)
{
    if (dynamic_cast<TButton*>(control))
        return QPalette::ButtonText;
    if (dynamic_cast<TEdit*>(control))
        return QPalette::Text;
    return QPalette::WindowText;
}

class Window : public WindowTest {};

TEST_F(Window, EveryControlAsLaidOut)
{
    TForm1& f = *Form1;
    const std::vector<Row> rows{
        {"Label1", f.Label1, "TLabel", &f, {16, 56, 82, 24}, "Frequenz", clTeal, 19, {}},
        {"Label2", f.Label2, "TLabel", &f, {16, 136, 85, 24}, "Amplitude", clRed, 19, {}},
        {"Label5", f.Label5, "TLabel", &f, {32, 98, 3, 16}, "", clRed, 13, {}},
        {"Button1", f.Button1, "TButton", &f, {16, 256, 89, 25}, "Ton ein", {}, 11, {}},
        {"BitBtn1", f.BitBtn1, "TBitBtn", &f, {240, 256, 89, 25}, "&Close", {}, 11, {}},
        {"Button2", f.Button2, "TButton", &f, {128, 256, 89, 25}, "Ton aus", {}, 11, {}},
        {"GroupBox2", f.GroupBox2, "TGroupBox", &f, {248, 120, 81, 49}, "down/up", {}, 11, {}},
        {"Button5", f.Button5, "TButton", f.GroupBox2, {48, 16, 25, 25}, "+5", {}, 11, {}},
        {"Button6", f.Button6, "TButton", f.GroupBox2, {8, 16, 25, 25}, "-5", {}, 11, {}},
        {"GroupBox1", f.GroupBox1, "TGroupBox", &f, {112, 120, 121, 49}, " Amplitude",
         clWindowText, 11, {}},
        {"Label4", f.Label4, "TLabel", f.GroupBox1, {96, 16, 15, 24}, "%", clRed, 20, {}},
        {"Edit2", f.Edit2, "TEdit", f.GroupBox1, {24, 16, 41, 21}, "50", {}, 11, clRed, 3},
        {"GroupBox3", f.GroupBox3, "TGroupBox", &f, {112, 40, 121, 49}, "Frequenz", {}, 11, {}},
        {"Label3", f.Label3, "TLabel", f.GroupBox3, {88, 16, 23, 24}, "Hz", clTeal, 20, {}},
        {"Edit1", f.Edit1, "TEdit", f.GroupBox3, {24, 16, 41, 21}, "1000", {}, 11, clLime, 5},
        {"GroupBox4", f.GroupBox4, "TGroupBox", &f, {248, 40, 81, 49}, "down/up", {}, 11, {}},
        {"Button3", f.Button3, "TButton", f.GroupBox4, {8, 16, 25, 25}, "-10", {}, 11, {}},
        {"Button4", f.Button4, "TButton", f.GroupBox4, {48, 16, 25, 25}, "+10", {}, 11, {}},
        {"StaticText1", f.StaticText1, "TStaticText", &f, {16, 8, 313, 28},
         "Stereo NF - Generator    1...22000 Hz", clPurple, 19, {}},
        {"GroupBox5", f.GroupBox5, "TGroupBox", &f, {16, 184, 313, 49}, "Sweep", {}, 11, {}},
        {"Label6", f.Label6, "TLabel", f.GroupBox5, {8, 16, 27, 16}, "Start", clTeal, 13, {}},
        {"Label7", f.Label7, "TLabel", f.GroupBox5, {88, 16, 16, 16}, "Hz", clTeal, 13,
         clBtnFace},
        {"Label8", f.Label8, "TLabel", f.GroupBox5, {112, 16, 36, 16}, "Stopp", clTeal, 13, {}},
        {"Label9", f.Label9, "TLabel", f.GroupBox5, {200, 16, 16, 16}, "Hz", clTeal, 13, {}},
        {"Edit3", f.Edit3, "TEdit", f.GroupBox5, {40, 16, 41, 21}, "300", {}, 11, clMoneyGreen, 5},
        {"Edit4", f.Edit4, "TEdit", f.GroupBox5, {152, 16, 41, 21}, "3000", {}, 11, clMoneyGreen,
         5},
        {"Button7", f.Button7, "TButton", f.GroupBox5, {224, 16, 75, 25}, "Start/Repeat", {}, 11,
         {}},
    };
    // The loop checks just what is listed. Without this count, a row lost from the table would go
    // unnoticed.
    ASSERT_EQ(rows.size(), 27u);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = row.control->Widget();
        EXPECT_STREQ(row.control->ClassName(), row.className);
        EXPECT_EQ(widget->parentWidget(), row.parent);
        EXPECT_EQ(widget->pos(), row.bounds.topLeft());
        // Labels take the size of their text in the font at hand, so for them the width and height
        // in `bounds` are not compared; only the position counts.
        const bool sizesItself = dynamic_cast<TLabel*>(row.control) != nullptr;
        EXPECT_EQ(widget->size(), sizesItself ? widget->sizeHint() : row.bounds.size());
        EXPECT_EQ(captionOf(row.control), row.caption);
        EXPECT_EQ(widget->palette().color(textRole(row.control)),
                  row.fontColor.value_or(clWindowText).toQColor());
        EXPECT_EQ(widget->font().pixelSize(), row.fontHeight);
        // The family that was asked for, which stays the design font's name whatever font is drawn
        // in its place. The frame test looks at the substitute through QFontInfo.
        EXPECT_EQ(widget->font().family(), "MS Sans Serif");
        if (row.color) {
            // An edit field fills itself with Base, other widgets with Window.
            const auto role = dynamic_cast<TEdit*>(row.control) ? QPalette::Base : QPalette::Window;
            EXPECT_EQ(widget->palette().color(role), row.color->toQColor());
            // A plain widget shows its Window colour only if it fills its own background. Without
            // this check, Label7 could hold clBtnFace in its palette and still be drawn
            // transparent.
            EXPECT_TRUE(dynamic_cast<TEdit*>(row.control) || widget->autoFillBackground());
        }
        if (auto* field = dynamic_cast<TEdit*>(row.control)) {
            EXPECT_EQ(field->MaxLength(), row.maxLength);
        }
        EXPECT_TRUE(widget->isEnabled());
        EXPECT_TRUE(widget->isVisible());
    }
}

TEST_F(Window, FrameCaptionPlaceAndFont)
{
    EXPECT_EQ(Form1->Caption(), " Vers.3.2" + std::string(22, ' ') + "\u00a9 2026 die nfgen-Entwickler");
    // The outer rectangle, with title bar and borders. The client area given by geometry() is
    // smaller wherever there is a frame.
    EXPECT_EQ(Form1->frameGeometry(), QRect(195, 118, 359, 323));
    EXPECT_EQ(Form1->palette().color(QPalette::Window), clBtnFace.toQColor());
    EXPECT_EQ(Form1->font().pixelSize(), 11);
    // What fontconfig gives for the design font.
    EXPECT_EQ(QFontInfo(Form1->font()).family(), "Liberation Sans");
    EXPECT_EQ(Form1->palette().color(QPalette::WindowText), clWindowText.toQColor());
    EXPECT_TRUE(Form1->BitBtn1->icon().availableSizes().contains(QSize(18, 18)));
}

TEST_F(Window, ScalesWithTheDevicePixelRatio)
{
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    // Without the variable the test expects 1, so the same test serves plain and scaled runs.
    const double expected = factor != nullptr ? std::atof(factor) : 1.0;
    EXPECT_DOUBLE_EQ(Form1->devicePixelRatioF(), expected);
    // Positions stay in design pixels; what is drawn has the ratio's size.
    EXPECT_EQ(Form1->grab().size(), Form1->size() * expected);
    // With a factor of 2 the picture must be 178 by 50 pixels, while the button's own size stays
    // 89 by 25.
    EXPECT_EQ(Form1->Button1->grab().size(), QSize(89, 25) * expected);
}

TEST_F(Window, ShowsScrollBarsWhenMadeSmallerThanItsControls)
{
    const QSize full = Form1->size();
    // Direct children only, so that a scroll bar inside some control could not be mistaken for one
    // of the form's two.
    const auto bars = Form1->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(bars.size(), 2);
    const auto visibleBars = [&bars] {
        return std::count_if(bars.begin(), bars.end(), [](QScrollBar* b) { return b->isVisible(); });
    };
    EXPECT_EQ(visibleBars(), 0);

    Form1->resize(200, 150);
    EXPECT_EQ(visibleBars(), 2);
    for (QScrollBar* bar : bars)
        bar->setValue(bar->maximum());
    // Scrolled to the end: the controls' far corner meets the bars.
    QRect reach;
    // Unites the rectangles of the controls placed directly on the form. ControlOf() has to leave
    // out the scroll bars, which are direct children too and would stretch the rectangle over
    // themselves.
    for (QWidget* widget : Form1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (ControlOf(widget))
            reach |= widget->geometry();
    }
    // Nothing here relies on the order in which findChildren() lists the two bars, so they are
    // told apart by orientation.
    QScrollBar* across = bars[0]->orientation() == Qt::Horizontal ? bars[0] : bars[1];
    QScrollBar* down = across == bars[0] ? bars[1] : bars[0];
    // QRect::right() is the last column inside, x + width - 1, so the first free column is one
    // further. That is where the vertical bar must begin, with neither a gap nor an overlap.
    EXPECT_EQ(reach.right() + 1, down->x());
    EXPECT_EQ(reach.bottom() + 1, across->y());
    // Laid out at x = 16: a smaller value shows that scrolling really moved the controls.
    EXPECT_LT(Form1->Button1->x(), 16);

    // Growing back must also undo the scrolling, otherwise the controls would stay shifted with no
    // bar left to bring them back.
    Form1->resize(full);
    EXPECT_EQ(visibleBars(), 0);
    EXPECT_EQ(Form1->Button1->pos(), QPoint(16, 256));
    EXPECT_EQ(Form1->StaticText1->pos(), QPoint(16, 8));
}

TEST_F(Window, TabVisitsTheControlsInTheirOrderStartingAtTonEin)
{
    TForm1& f = *Form1;
    const std::vector<QWidget*> order{f.Button1, f.BitBtn1, f.Button2, f.Button5,
                                      f.Button6, f.Edit2,   f.Edit1,   f.Button3,
                                      f.Button4, f.Edit3,   f.Edit4,   f.Button7};
    EXPECT_EQ(QApplication::focusWidget(), f.Button1);
    // Runs one step past the last entry: at i = 12 the index wraps to 0, so Tab on Button7 must
    // lead back to Button1.
    for (size_t i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "after Tab " << i;
    }
}

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison yields 0 or 1, so other events add nothing.
        paints += event->type() == QEvent::Paint;
        // False passes the event on, so the widget still paints as it would without the counter.
        return false;
    }
};

TEST_F(Window, ANewFieldTextRepaintsTheFieldAlone)
{
    // A sweep shows a new frequency 40 times a second. What the fixture changed is painted
    // first.
    QApplication::processEvents();
    // Installed after the pending paints were handled, so the counts start with the change below.
    // GroupBox3 is the field's parent and the form is the parent of that, the two that a careless
    // repaint would reach.
    PaintCounter field(Form1->Edit1);
    PaintCounter behind(Form1->GroupBox3);
    PaintCounter form(Form1);
    Form1->Edit1->SetText("1234");
    QApplication::processEvents();
    EXPECT_EQ(field.paints, 1);
    // At other ratios Qt repaints a margin of a device pixel around the field as well.
    if (Form1->devicePixelRatioF() == 1.0) {
        EXPECT_EQ(behind.paints, 0);
        EXPECT_EQ(form.paints, 0);
    }
    // Its corners, outside the rounded frame, are the group box's colour.
    const QImage picture = Form1->Edit1->grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 0), Form1->GroupBox3->palette().color(QPalette::Window));
}

TEST_F(Window, FieldLimitsApplyToTypingAndPastingOnly)
{
    TEdit* field = Form1->Edit1;
    field->setFocus();
    field->SetText("");
    QTest::keyClicks(field, "1234567");
    // Seven keys against a MaxLength of 5: the last two are dropped.
    EXPECT_EQ(field->Text(), "12345");

    // A paste is cut where it no longer fits, also into the middle of the text.
    QApplication::clipboard()->setText("6789");
    field->SetText("12");
    field->setCursorPosition(1);
    field->paste();
    // Two characters are there and five may be, so three of the four pasted ones fit: "1" + "678"
    // + "2". The cursor ends behind the inserted part, at 1 + 3 = 4.
    EXPECT_EQ(field->Text(), "16782");
    EXPECT_EQ(field->cursorPosition(), 4);
    // The selected text is replaced and so does not count against the limit: five of the seven
    // pasted characters fit.
    field->selectAll();
    QApplication::clipboard()->setText("9876543");
    field->paste();
    EXPECT_EQ(field->Text(), "98765");

    // The program itself may put longer texts there; the user may shorten them, not lengthen.
    field->SetText("123456789");
    EXPECT_EQ(field->Text(), "123456789");
    // Moves the cursor to the end without selecting, so that Backspace removes a single character.
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, "0");
    // Backspace took the 9. The typed 0 was refused because eight characters still exceed the
    // limit of 5.
    EXPECT_EQ(field->Text(), "12345678");
}

// The window as the user left it: every text and state that a command could change.
std::vector<std::string> visibleState()
{
    std::vector<std::string> state;
    // Searches all levels, so controls inside the group boxes are included.
    for (QWidget* widget : Form1->findChildren<QWidget*>()) {
        if (TControl* control = ControlOf(widget)) {
            // Text, then enabled or not, then visible or hidden: an enabled, visible Edit1 with
            // the default text gives "1000+v".
            state.push_back(captionOf(control) + (widget->isEnabled() ? "+" : "-") +
                            (widget->isVisible() ? "v" : "h"));
        }
    }
    return state;
}

class WindowToneSwitching : public WindowTest {};

TEST_F(WindowToneSwitching, TonAusWithNothingPlayingOnlySetsTheStopFlag)
{
    const auto before = visibleState();
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    EXPECT_EQ(StopFlag, 10);
    EXPECT_EQ(visibleState(), before);
    // The whole list is compared, so this also shows that no other library call was made.
    EXPECT_EQ(bass_double::callNames(), (std::vector<std::string>{"BASS_Stop", "BASS_Free"}));
}

TEST_F(WindowToneSwitching, AFailedInitShowsTheErrorOwnedByTheWindow)
{
    bass_double::reset({.initError = 23});
    // Put there beforehand so that a start which clears or rewrites the line can be told from one
    // that leaves it alone.
    Form1->Label5->SetCaption("Wiedergabe kann nicht gestartet werden.");
    // Has to exist before the click, because the box opens and is answered while the click is
    // still being handled.
    BoxAnswerer answerer;
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    ASSERT_EQ(answerer.seen.size(), 1u);
    const SeenBox& box = answerer.seen.front();
    EXPECT_EQ(box.text, "Default-Soundkarte kann nicht gestartet werden!\r\n(error code: 23)");
    EXPECT_EQ(box.owner, Form1);
    EXPECT_TRUE(box.modal);
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.title, DefaultBoxTitle);
    // The start ended there: the status line keeps what it showed.
    EXPECT_EQ(Form1->Label5->Caption(), "Wiedergabe kann nicht gestartet werden.");
}

using Names = std::vector<std::string>;

struct StartCase {
    // Also becomes the end of the test's name, for which GoogleTest accepts only letters, digits
    // and underscores.
    const char* name;
    bass_double::Script script;
    const char* frequency; // Edit1's text
    Names calls;
    std::string box;       // the one box shown, if any
    const char* status;    // Label5 afterwards; it showed the refusal before
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

// The calls of a start that gets as far as creating its stream. The cases below append what
// follows, and a case that ends with exactly this list never reached BASS_ChannelPlay.
const Names kOpened{"BASS_GetVersion", "BASS_Stop", "BASS_Free", "BASS_Init",
                    "BASS_StreamCreate"};
const char* const kRefused = "Wiedergabe kann nicht gestartet werden.";

// Takes the first list by value, so appending leaves kOpened unchanged for the other cases.
Names operator+(Names a, const Names& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class WindowCommands : public WindowTest {};

class TonEin : public WindowTest, public testing::WithParamInterface<StartCase> {};

// "Ton ein" against the stand-in library: the order of the calls, what each failure shows, and
// where the command ends.
TEST_P(TonEin, CallsTheLibraryInOrderAndEndsWhereAStepFails)
{
    const StartCase& c = GetParam();
    bass_double::reset(c.script);
    Form1->Edit1->SetText(c.frequency);
    Form1->Label5->SetCaption(kRefused);
    BoxAnswerer answerer;
    click(Form1->Button1);
    EXPECT_EQ(bass_double::callNames(), c.calls);
    if (c.box.empty()) {
        EXPECT_TRUE(answerer.seen.empty());
    } else {
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen.front().text, c.box);
        // Plain text is what keeps "<b>" in a message readable instead of being taken for a tag.
        EXPECT_EQ(answerer.seen.front().format, Qt::PlainText);
    }
    EXPECT_EQ(Form1->Label5->Caption(), c.status);
}

// The status column shows how far a start came. CreateFails leaves the refusal that the test had
// put there, whereas PlayFails ends with an empty line, so the line is cleared after the stream
// was created. A bad frequency is noticed with the stream already created, hence its full kOpened
// list.
INSTANTIATE_TEST_SUITE_P(
    Window, TonEin,
    testing::Values(
        StartCase{"Plays", {}, "1000", kOpened + Names{"BASS_ChannelPlay"}, "", ""},
        StartCase{"PlaysTheLowestFrequency", {}, "1", kOpened + Names{"BASS_ChannelPlay"}, "", ""},
        StartCase{"RefusesZero", {}, "0", kOpened, "", kRefused},
        // The field's text is shown as typed, not as markup.
        StartCase{"ABadFrequencyLeavesTheOutputOpenAndSilent", {}, "<b>", kOpened,
                  "'<b>' is not a valid integer value.", ""},
        StartCase{"CreateFails", {.createError = 6}, "1000",
                  kOpened + Names{"BASS_ErrorGetCode"},
                  "User-Stream kann nicht angelegt werden!\r\n(error code: 6)", kRefused},
        StartCase{"PlayFails", {.playError = 5}, "1000",
                  kOpened + Names{"BASS_ChannelPlay", "BASS_ErrorGetCode"},
                  "Wiedergabe kann nicht gestartet werden.\r\n(error code: 5)", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(WindowCommands, TonEinOpensWithTheWindowAndTheFieldsValues)
{
    // A handle chosen by the test: finding 0x77 in BASS_ChannelPlay below proves that the stream
    // just created is the one played.
    bass_double::reset({.stream = 0x77});
    click(Form1->Button1);
    // Skips BASS_GetVersion, BASS_Stop and BASS_Free, the three calls that come before BASS_Init.
    const std::vector<bass_double::Call> opened(bass_double::calls().begin() + 3,
                                                bass_double::calls().end());
    const std::vector<bass_double::Call> expected{
        {"BASS_Init", {uintptr_t(-1), 44100, 0, uintptr_t(Form1->winId()), 0}},
        {"BASS_StreamCreate", {44100, 2, 0, uintptr_t(&SineStreamProc), 0}},
        {"BASS_ChannelPlay", {0x77, 0}},
    };
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(Frequency.load(), 1000.0);
    // 50 % of 32767, kept with its fraction.
    EXPECT_EQ(Amplitude.load(), 16383.5);

    // A second start takes frequency and amplitude from the fields again, not from what the
    // steps or the typing left in the generator.
    click(Form1->Button5);
    EXPECT_EQ(AmplitudePercent, 55);
    Form1->Edit2->SetText("20");
    // Edit1 still reads 1000, so a 5 that outlived the next start would show that the field was
    // not read again.
    Frequency = 5.0;
    click(Form1->Button1);
    EXPECT_EQ(AmplitudePercent, 20);
    // 20 * 32767 / 100 = 6553.4.
    EXPECT_EQ(Amplitude.load(), 20 * 32767 / 100.0);
    EXPECT_EQ(Frequency.load(), 1000.0);
}

TEST_F(WindowCommands, ClosingLeavesTheWindowWorkingUntilTheMainLoopReadsTheRequest)
{
    Form1->close();
    // Lets the event loop run, so that a close carried out with a delay would show as well.
    QTest::qWait(50);
    EXPECT_TRUE(Form1->isVisible());
    // The window must still carry out commands: +10 takes the field from 1000 to 1010.
    click(Form1->Button4);
    EXPECT_EQ(Form1->Edit1->Text(), "1010");
    TMsg message;
    // False stands for the quit request, whose exit code is then in the message. The call after it
    // must return true again.
    EXPECT_FALSE(GetMessage(message));
    EXPECT_EQ(message.exitCode, 0);
    EXPECT_TRUE(GetMessage(message)) << "the request is taken once";
}

} // namespace
