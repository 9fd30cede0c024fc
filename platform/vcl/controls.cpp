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
    setPaletteColor({QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, color);
}

void TControl::SetColor(const TColor& color)
{
    setPaletteColor({QPalette::Window, QPalette::Base}, color);
}

void TControl::setPaletteColor(std::initializer_list<QPalette::ColorRole> roles,
                               const TColor& color)
{
    QPalette palette = widget_->palette();
    for (QPalette::ColorRole role : roles)
        palette.setColor(role, color.toQColor());
    widget_->setPalette(palette);
}

TControl* ControlOf(QWidget* widget)
{
    return dynamic_cast<TControl*>(widget);
}
