// nfgen's own start-up, driven by a script of user actions from the command line, for tests of
// how the program ends. Each step runs once the one before has been taken, also while a box
// that a step opened is still showing:
//   click:NAME   clicks Button1, Button2 or BitBtn1
//   close        closes the window as its title bar's button does
//   wait:MS      lets MS milliseconds pass
//   boxes        prints "boxes N" and a line "box TEXT|owner|icon" for each box that shows
//   dismiss      clicks OK on the box that showed first
// When the script ends without the program having ended, it prints "script ended" and
// quits with code 99.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "Unit1.h"
#include "box_answerer.h"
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

void runStep(const std::vector<std::string>& steps, size_t at)
{
    if (at == steps.size()) {
        say("script ended");
        PostQuitMessage(99);
        return;
    }
    const std::string& step = steps[at];
    const auto next = [&steps, at](int delay) {
        QTimer::singleShot(delay, [&steps, at] { runStep(steps, at + 1); });
    };
    if (step.starts_with("wait:")) {
        next(std::stoi(step.substr(5)));
        return;
    }
    // Scheduled first: a click may open a modal box and return only once it is dismissed.
    next(0);
    if (step == "click:Button1")
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    else if (step == "click:Button2")
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    else if (step == "click:BitBtn1")
        QTest::mouseClick(Form1->BitBtn1, Qt::LeftButton);
    else if (step == "close")
        Form1->close();
    else if (step == "boxes") {
        const auto boxes = visibleBoxes();
        say("boxes " + std::to_string(boxes.size()));
        for (QMessageBox* box : boxes) {
            say("box " + box->text().toStdString() + "|" +
                (box->parentWidget() == nullptr ? "no owner" : "owned") + "|" +
                (box->icon() == QMessageBox::Critical ? "error icon" : "no icon"));
        }
    } else if (step == "dismiss") {
        const auto boxes = visibleBoxes();
        if (!boxes.empty())
            boxes.front()->button(QMessageBox::Ok)->click();
    } else {
        say("unknown step " + step);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> steps(argv + 1, argv + argc);
    TApplication application;
    Application->Initialize(argv[0]);
    Application->CreateForm(Form1);
    QTimer::singleShot(100, [&steps] { runStep(steps, 0); });
    Application->Run();
    return Application->ExitCode;
}
