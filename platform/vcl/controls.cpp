#include "controls.h"

#include "forms.h"

void RunCommand(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const Exception& error) {
        Application->ShowException(error);
    }
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, width, height);
}

void TControl::SetFont(const std::string& name, int pixelHeight, const TColor& color)
{
    QFont font(QString::fromStdString(name));
    font.setPixelSize(pixelHeight);
    widget_->setFont(font);
    SetFontColor(color);
}

void TControl::SetFontColor(const TColor& color)
{
    fontColor_ = color;
    applyColors();
}

void TControl::SetColor(const TColor& color)
{
    color_ = color;
    applyColors();
}

void TControl::applyColors()
{
    QPalette palette = widget_->palette();
    if (fontColor_) {
        palette.setColor(QPalette::WindowText, fontColor_->toQColor());
        palette.setColor(QPalette::Text, fontColor_->toQColor());
        palette.setColor(QPalette::ButtonText, fontColor_->toQColor());
    }
    if (color_) {
        palette.setColor(QPalette::Window, color_->toQColor());
        palette.setColor(QPalette::Base, color_->toQColor());
    }
    widget_->setPalette(palette);
}

TControl* ControlOf(QWidget* widget)
{
    return dynamic_cast<TControl*>(widget);
}
