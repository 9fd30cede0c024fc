#include "stdctrls.h"

#include <QValidator>

namespace {

// Refuses typing and pasting that would make the text longer than the limit; setText() does
// not ask validators, so the program itself may put longer texts into the field.
class LengthLimit : public QValidator {
public:
    LengthLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override
    {
        return input.size() <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
};

} // namespace

TButton::TButton(QWidget* parent) : TWidgetControl(parent)
{
    // Enter clicks a button while it has the focus, as Space does.
    setAutoDefault(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { RunCommand(OnClick, this); });
}

TEdit::TEdit(QWidget* parent) : TWidgetControl(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TEdit::SetMaxLength(int characters)
{
    maxLength_ = characters;
    setValidator(characters > 0 ? new LengthLimit(characters, this) : nullptr);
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

void TLabel::SetColor(const TColor& color)
{
    setAutoFillBackground(true);
    TControl::SetColor(color);
}

TGroupBox::TGroupBox(QWidget* parent) : TWidgetControl(parent)
{
    setFocusPolicy(Qt::NoFocus);
}
