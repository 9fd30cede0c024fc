// Answers the message boxes that commands open, as a user would, and tells what they showed.
#pragma once

#include <string>
#include <vector>

#include <QMessageBox>
#include <QTimer>

struct SeenBox {
    std::string text;
    std::string title;
    QMessageBox::Icon icon;
    QWidget* owner;
    bool modal;
    Qt::TextFormat format;
};

// The message boxes showing now, in no particular order.
std::vector<QMessageBox*> visibleMessageBoxes();

class BoxAnswerer {
public:
    // Clicks OK on every box that shows while it lives.
    BoxAnswerer();
    std::vector<SeenBox> seen;

private:
    QTimer timer_;
};
