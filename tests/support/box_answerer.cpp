/*
 * Polls the application's top-level widgets every 20 ms while an event loop runs, a modal box's
 * own included, notes what each visible message box shows and clicks its OK.
 */
#include "box_answerer.h"

#include <QAbstractButton>
#include <QApplication>

std::vector<QMessageBox*> visibleMessageBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible())
            boxes.push_back(box);
    }
    return boxes;
}

BoxAnswerer::BoxAnswerer()
{
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        for (QMessageBox* box : visibleMessageBoxes()) {
            // Noted before the click, which closes the box.
            seen.push_back({box->text().toStdString(), box->windowTitle().toStdString(),
                            box->icon(), box->parentWidget(), box->isModal(), box->textFormat()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer_.start(20);
}
