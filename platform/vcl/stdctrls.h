// The standard controls: buttons, single-line edit fields, labels, group boxes, static text.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls.h"

class TButton : public TWidgetControl<QPushButton> {
public:
    explicit TButton(QWidget* parent);
    const char* ClassName() const override { return "TButton"; }
    bool TabStop() const override { return true; }

    std::string Caption() const { return text().toStdString(); }
    void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

    TNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TEdit : public TWidgetControl<QLineEdit> {
public:
    explicit TEdit(QWidget* parent);
    const char* ClassName() const override { return "TEdit"; }
    bool TabStop() const override { return true; }

    std::string Text() const { return text().toStdString(); }
    // Any length, whatever the limit.
    void SetText(const std::string& text);
    // Limits what the user types or pastes; texts set by the program may be longer. 0: none.
    void SetMaxLength(int characters);
    int MaxLength() const { return maxLength_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int maxLength_ = 0;
    bool programSetsText_ = false;
};

// Sizes itself to its text; transparent unless it has a colour of its own.
class TLabel : public TWidgetControl<QLabel> {
public:
    explicit TLabel(QWidget* parent);
    const char* ClassName() const override { return "TLabel"; }

    std::string Caption() const { return text().toStdString(); }
    void SetCaption(const std::string& caption);
    // The control that the label names: a screen reader reads the label's caption as the
    // control's name, wherever in the window the two stand.
    void SetFocusControl(QWidget* control);
    void SetColor(const TColor& color) override;
};

class TGroupBox : public TWidgetControl<QGroupBox> {
public:
    explicit TGroupBox(QWidget* parent);
    const char* ClassName() const override { return "TGroupBox"; }

    std::string Caption() const { return title().toStdString(); }
    void SetCaption(const std::string& caption) { setTitle(QString::fromStdString(caption)); }
};

// Like a label, sized to its text, but a control of its own in the tab order (never a stop).
class TStaticText : public TLabel {
public:
    using TLabel::TLabel;
    const char* ClassName() const override { return "TStaticText"; }
};
