#include "box_answerer.h"

#include <QAbstractButton>
#include <QApplication>

BoxAnswerer::BoxAnswerer()
{
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
            seen.push_back({box->text().toStdString(), box->windowTitle().toStdString(),
                            box->icon(), box->parentWidget(), box->isModal()});
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer_.start(20);
}
