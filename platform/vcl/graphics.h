// Colours by name: fixed RGB values, and the desktop's own colours for faces and text.
#pragma once

#include <QColor>
#include <QPalette>

class TColor {
public:
    static TColor rgb(int red, int green, int blue) { return TColor(QColor(red, green, blue)); }
    static TColor system(QPalette::ColorRole role) { return TColor(role); }

    // The colour as the desktop's palette has it now.
    QColor toQColor() const;
    bool operator==(const TColor&) const = default;

private:
    explicit TColor(QColor fixed) : fixed_(fixed) {}
    explicit TColor(QPalette::ColorRole role) : role_(role), isSystem_(true) {}

    QColor fixed_;
    QPalette::ColorRole role_ = QPalette::NoRole;
    bool isSystem_ = false;
};

inline const TColor clTeal = TColor::rgb(0, 128, 128);
inline const TColor clRed = TColor::rgb(255, 0, 0);
inline const TColor clPurple = TColor::rgb(128, 0, 128);
inline const TColor clLime = TColor::rgb(0, 255, 0);
inline const TColor clMoneyGreen = TColor::rgb(192, 220, 192);
inline const TColor clBtnFace = TColor::system(QPalette::Button);
inline const TColor clWindowText = TColor::system(QPalette::WindowText);
