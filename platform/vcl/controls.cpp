/*
 * Carries the settings of a control over to its Qt widget: bounds, font and colours. Both colour
 * setters go through setPaletteColor(), which changes a copy of the widget's palette, so roles not
 * named keep their colours.
 */
#include "controls.h"

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, width, height);
}

void TControl::SetFont(const std::string& name, int pixelHeight, const TColor& color)
{
    QFont font(QString::fromStdString(name));
    font.setPixelSize(pixelHeight);
    widget_->setFont(font);
    setFontColor(color);
}

void TControl::setFontColor(const TColor& color)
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

// A cast across to a sibling base of TWidgetControl; a plain Qt widget, such as a QScrollBar,
// gives nullptr.
TControl* ControlOf(QWidget* widget)
{
    return dynamic_cast<TControl*>(widget);
}
