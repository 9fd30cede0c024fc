// nfgen's own start-up, driven by a script of user actions from the command line, for tests of
// how the program ends. Each step runs once the one before has been taken, also while a box
// that a step opened is still showing or a sweep is running:
//   click:NAME     clicks Button1 to Button7 or BitBtn1
//   run:NAME       clicks it, and takes the next step only once its command has ended
//   type:NAME=TEXT puts TEXT into Edit1 to Edit4
//   close          closes the window as its title bar's button does
//   hide           hides the window, so that nothing of it is painted any more
//   alt+c          presses Alt+C
//   wait:MS        lets MS milliseconds pass
//   await:PATH     lets time pass until the file PATH exists (at most 20 s)
//   mark:TEXT      prints TEXT, for a test that acts on the program's progress
//   boxes          prints "boxes N" and a line "box TEXT|TITLE|owner|icon" for each box showing
//   dismiss        clicks OK on the box that showed first
//   arguments      prints "arguments N DIRECTION": the command line that Qt saw, and the
//                  window's layout direction
//   time           prints "time WALL CPU": monotonic and process CPU time (all threads), ns
//   timed:NAME     clicks it and prints "timed HANDLER FIRST": ns from the click to its
//                  handler's return, and to the first callback of a tone it started (-1: none
//                  within 2 s)
//   resources      prints "resources THREADS FDS" and a line "thread ID NAME POLICY" for each
//                  of the process's threads (POLICY: other, fifo, rr, ...)
// When the script ends without the program having ended, it prints "script ended" and
// quits with code 99. However the program ends, it prints what Edit1 showed, as runs such as
// "edit1 301-400" (nothing if it never changed), "span NS" between its first and its last
// change, and "output open" or "output closed".
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "Unit1.h"
#include "bass.h"
#include "box_answerer.h"
#include "generator.h"
#include "system_services.h"

namespace {

// Every box that showed so far, in the order they showed.
std::vector<QPointer<QMessageBox>> boxesInOrder;

std::vector<QMessageBox*> visibleBoxes()
{
    for (QMessageBox* box : visibleMessageBoxes()) {
        if (std::find(boxesInOrder.begin(), boxesInOrder.end(), box) == boxesInOrder.end())
            boxesInOrder.emplace_back(box);
    }
    std::vector<QMessageBox*> boxes;
    for (QMessageBox* box : boxesInOrder) {
        if (box != nullptr && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Every text that Edit1 showed, in order, and when.
std::vector<std::string> edit1Texts;
std::vector<long long> edit1Times;

long long nanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

std::string asRuns(const std::vector<std::string>& texts)
{
    std::string runs;
    for (size_t i = 0; i < texts.size();) {
        size_t end = i + 1;
        const auto number = [&texts](size_t at) { return std::atoi(texts[at].c_str()); };
        while (end < texts.size() && texts[end] == std::to_string(number(end - 1) + 1))
            ++end;
        runs += " " + texts[i] + (end - i > 1 ? "-" + texts[end - 1] : "");
        i = end;
    }
    return runs;
}

void reportTheEnd()
{
    say("edit1" + asRuns(edit1Texts));
    if (edit1Times.size() > 1)
        say("span " + std::to_string(edit1Times.back() - edit1Times.front()));
    // Stopping only succeeds on an open device.
    say(BASS_Stop() ? "output open" : "output closed");
}

TButton* buttonNamed(const std::string& name)
{
    TForm1& f = *Form1;
    const std::map<std::string, TButton*> buttons{
        {"Button1", f.Button1}, {"Button2", f.Button2}, {"Button3", f.Button3},
        {"Button4", f.Button4}, {"Button5", f.Button5}, {"Button6", f.Button6},
        {"Button7", f.Button7}, {"BitBtn1", f.BitBtn1}};
    const auto found = buttons.find(name);
    return found != buttons.end() ? found->second : nullptr;
}

TEdit* fieldNamed(const std::string& name)
{
    TForm1& f = *Form1;
    const std::map<std::string, TEdit*> fields{
        {"Edit1", f.Edit1}, {"Edit2", f.Edit2}, {"Edit3", f.Edit3}, {"Edit4", f.Edit4}};
    const auto found = fields.find(name);
    return found != fields.end() ? found->second : nullptr;
}

// Takes the next step after `delay` milliseconds.
using Next = std::function<void(int delay)>;

void clickButton(const std::string& name)
{
    QTest::mouseClick(buttonNamed(name), Qt::LeftButton);
}

// The start sequence sets Phase to 0; the first callback moves it on.
void timedClick(const std::string& name)
{
    const long long start = nanoseconds(CLOCK_MONOTONIC);
    clickButton(name);
    const long long handled = nanoseconds(CLOCK_MONOTONIC);
    long long sounded = -1;
    while (nanoseconds(CLOCK_MONOTONIC) - handled < 2'000'000'000LL) {
        if (Phase.load(std::memory_order_relaxed) != 0.0) {
            sounded = nanoseconds(CLOCK_MONOTONIC) - start;
            break;
        }
    }
    say("timed " + std::to_string(handled - start) + " " + std::to_string(sounded));
}

std::string firstLineOf(const std::string& path)
{
    std::string line;
    std::getline(std::ifstream(path), line);
    return line;
}

void sayTheResources()
{
    const auto entries = [](const std::string& folder) {
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    };
    say("resources " + std::to_string(entries("/proc/self/task")) + " " +
        std::to_string(entries("/proc/self/fd")));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const int policy = sched_getscheduler(std::stoi(task.path().filename())) & ~SCHED_RESET_ON_FORK;
        const char* named = policy == SCHED_FIFO    ? "fifo"
                            : policy == SCHED_RR    ? "rr"
                            : policy == SCHED_OTHER ? "other"
                                                    : "another";
        say("thread " + task.path().filename().string() + " " +
            firstLineOf(task.path().string() + "/comm") + " " + named);
    }
}

void sayTheBoxes()
{
    const auto boxes = visibleBoxes();
    say("boxes " + std::to_string(boxes.size()));
    for (QMessageBox* box : boxes) {
        say("box " + box->text().toStdString() + "|" + box->windowTitle().toStdString() + "|" +
            (box->parentWidget() == nullptr ? "no owner" : "owned") + "|" +
            (box->icon() == QMessageBox::Critical ? "error icon" : "no icon"));
    }
}

void awaitFile(const std::string& path, const Next& next)
{
    auto* poll = new QTimer;
    const long long until = nanoseconds(CLOCK_MONOTONIC) + 20'000'000'000LL;
    QObject::connect(poll, &QTimer::timeout, [poll, path, until, next] {
        if (access(path.c_str(), F_OK) == 0 || nanoseconds(CLOCK_MONOTONIC) > until) {
            poll->deleteLater();
            poll->stop();
            next(0);
        }
    });
    poll->start(20);
}

// What a step does with its argument (the text after "NAME:"). Most schedule the next step
// first, since a click may open a modal box and return only once it is dismissed.
struct StepKind {
    bool valid(const std::string& argument) const
    {
        return accepts ? accepts(argument) : argument.empty();
    }
    std::function<bool(const std::string& argument)> accepts; // none: takes no argument
    std::function<void(const std::string& argument, const Next& next)> run;
};

// A step that schedules the next one at once, then does `action`.
StepKind thenNext(std::function<bool(const std::string&)> accepts,
                  std::function<void(const std::string&)> action)
{
    return {std::move(accepts), [action](const std::string& argument, const Next& next) {
                next(0);
                action(argument);
            }};
}

StepKind thenNext(std::function<void()> action)
{
    return thenNext({}, [action](const std::string&) { action(); });
}

const std::map<std::string, StepKind>& stepKinds()
{
    const auto isButton = [](const std::string& name) { return buttonNamed(name) != nullptr; };
    const auto isField = [](const std::string& text) {
        const size_t equals = text.find('=');
        return equals != std::string::npos && fieldNamed(text.substr(0, equals)) != nullptr;
    };
    const auto anything = [](const std::string&) { return true; };
    static const std::map<std::string, StepKind> kinds{
        {"wait", {anything, [](const std::string& ms, const Next& next) { next(std::stoi(ms)); }}},
        {"await", {anything, awaitFile}},
        {"run", {isButton, [](const std::string& name, const Next& next) {
                     clickButton(name);
                     next(0);
                 }}},
        {"click", thenNext(isButton, clickButton)},
        {"type", thenNext(isField, [](const std::string& text) {
             const size_t equals = text.find('=');
             fieldNamed(text.substr(0, equals))->SetText(text.substr(equals + 1));
         })},
        {"mark", thenNext(anything, say)},
        {"close", thenNext([] { Form1->close(); })},
        {"hide", thenNext([] { Form1->hide(); })},
        {"alt+c", thenNext([] { QTest::keyClick(Form1, Qt::Key_C, Qt::AltModifier); })},
        {"time", thenNext([] {
             say("time " + std::to_string(nanoseconds(CLOCK_MONOTONIC)) + " " +
                 std::to_string(nanoseconds(CLOCK_PROCESS_CPUTIME_ID)));
         })},
        {"arguments", thenNext([] {
             say("arguments " + std::to_string(QCoreApplication::arguments().size()) + " " +
                 (Form1->layoutDirection() == Qt::LeftToRight ? "left-to-right" : "right-to-left"));
         })},
        {"boxes", thenNext(sayTheBoxes)},
        {"resources", thenNext(sayTheResources)},
        {"timed", {isButton, [](const std::string& name, const Next& next) {
                       timedClick(name);
                       next(0);
                   }}},
        {"dismiss", thenNext([] {
             const auto boxes = visibleBoxes();
             if (!boxes.empty())
                 boxes.front()->button(QMessageBox::Ok)->click();
         })},
    };
    return kinds;
}

void runStep(const std::vector<std::string>& steps, size_t at)
{
    if (at == steps.size()) {
        say("script ended");
        PostQuitMessage(99);
        return;
    }
    const std::string& step = steps[at];
    const Next next = [&steps, at](int delay) {
        QTimer::singleShot(delay, [&steps, at] { runStep(steps, at + 1); });
    };
    const size_t colon = step.find(':');
    const std::string argument = colon == std::string::npos ? "" : step.substr(colon + 1);
    const auto kind = stepKinds().find(step.substr(0, colon));
    if (kind == stepKinds().end() || !kind->second.valid(argument)) {
        next(0);
        say("unknown step " + step);
        return;
    }
    kind->second.run(argument, next);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> steps(argv + 1, argv + argc);
    TApplication application;
    Application->Initialize(argv[0]);
    Application->CreateForm(Form1);
    QObject::connect(Form1->Edit1, &QLineEdit::textChanged,
                     [](const QString& text) {
                         edit1Texts.push_back(text.toStdString());
                         edit1Times.push_back(nanoseconds(CLOCK_MONOTONIC));
                     });
    std::atexit(reportTheEnd);
    QTimer::singleShot(100, [&steps] { runStep(steps, 0); });
    Application->Run();
    return Application->ExitCode;
}
