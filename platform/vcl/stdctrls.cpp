#include "stdctrls.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QValidator>

#include "forms.h"

namespace {

// Cuts what the user types or pastes so that the text stays within the limit: a pasted text
// is cut where it no longer fits. Texts that the program sets pass as they are.
class LengthLimit : public QValidator {
public:
    LengthLimit(int limit, const bool& programSetsText, QLineEdit* field)
        : QValidator(field), limit_(limit), programSetsText_(programSetsText), before_(field->text())
    {
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
    }

    State validate(QString& input, int& cursor) const override
    {
        // Shortening is always allowed, also a text that the program made longer.
        if (programSetsText_ || input.size() <= limit_ || input.size() <= before_.size())
            return Acceptable;
        // What the edit kept of the text before it, at the front and at the back.
        qsizetype front = 0;
        while (front < before_.size() && front < input.size() && before_[front] == input[front])
            ++front;
        qsizetype back = 0;
        while (back < before_.size() - front && back < input.size() - front &&
               before_[before_.size() - 1 - back] == input[input.size() - 1 - back])
            ++back;
        const qsizetype kept = front + back;
        if (kept >= limit_)
            return Invalid;
        const qsizetype room = limit_ - kept;
        input = input.left(front) + input.mid(front, room) + input.right(back);
        cursor = static_cast<int>(front + room);
        return Acceptable;
    }

private:
    int limit_;
    const bool& programSetsText_;
    QString before_;
};

} // namespace

TButton::TButton(QWidget* parent) : TWidgetControl(parent)
{
    // Enter clicks a button while it has the focus, as Space does.
    setAutoDefault(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { RunCommand(OnClick, this); });
}

// A held key presses the button once, as a held mouse button does: Qt's push button would click
// on every repeat of a held Enter. Space already clicks once, when it is let go.
void TButton::keyPressEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TEdit::TEdit(QWidget* parent) : TWidgetControl(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The field paints every pixel of its rectangle itself (paintEvent): a new text, 40 a
    // second during a sweep, then repaints the field alone, not also the group box and the
    // form behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TEdit::paintEvent(QPaintEvent* event)
{
    // The corners outside the rounded frame, as the parent would have painted them.
    QPainter(this).fillRect(event->rect(), parentWidget()->palette().color(QPalette::Window));
    QLineEdit::paintEvent(event);
}

void TEdit::SetText(const std::string& text)
{
    programSetsText_ = true;
    setText(QString::fromStdString(text));
    programSetsText_ = false;
}

void TEdit::SetMaxLength(int characters)
{
    maxLength_ = characters;
    setValidator(characters > 0 ? new LengthLimit(characters, programSetsText_, this) : nullptr);
}

TLabel::TLabel(QWidget* parent) : TWidgetControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const std::string& caption)
{
    setText(QString::fromStdString(caption));
    adjustSize();
}

void TLabel::SetFocusControl(QWidget* control)
{
    setBuddy(control);
    // Qt names a field after a label only where both share a parent, else after the field's
    // group box.
    control->setAccessibleName(text());
}

void TLabel::SetColor(const TColor& color)
{
    setAutoFillBackground(true);
    TControl::SetColor(color);
}

TGroupBox::TGroupBox(QWidget* parent) : TWidgetControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
}
