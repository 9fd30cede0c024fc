// What every control of the component library has on top of its Qt widget: bounds in pixels
// within the parent's client area, a place in the tab order, a font by name, pixel height and
// colour.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <QWidget>

#include "graphics.h"

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TControl : public TObject {
public:
    explicit TControl(QWidget* widget) : widget_(widget) {}

    virtual const char* ClassName() const = 0;
    QWidget* Widget() const { return widget_; }

    void SetBounds(int left, int top, int width, int height);
    void SetFont(const std::string& name, int pixelHeight, const TColor& color);
    // The control's own background colour.
    virtual void SetColor(const TColor& color);
    bool Enabled() const { return widget_->isEnabled(); }
    void SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

    // Controls of one parent are visited in rising TabOrder; TabStop says whether Tab stops
    // at the control itself (a group box passes on to its children instead).
    int TabOrder = 0;
    virtual bool TabStop() const { return false; }

private:
    void setFontColor(const TColor& color);
    void setPaletteColor(std::initializer_list<QPalette::ColorRole> roles, const TColor& color);

    QWidget* widget_; // owned by its Qt parent
};

// Links a TControl to the Qt widget it is, so the Qt parent owns both.
template <typename QtWidget>
class TWidgetControl : public QtWidget, public TControl {
public:
    explicit TWidgetControl(QWidget* parent) : QtWidget(parent), TControl(this) {}
};

// The TControl that a widget of this library is, or nullptr.
TControl* ControlOf(QWidget* widget);
