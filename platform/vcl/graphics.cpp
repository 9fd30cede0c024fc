/*
 * Looks system colours up at each call, so palette changes count.
 */
#include "graphics.h"

#include <QGuiApplication>
#include <QPalette>

QColor TColor::toQColor() const
{
    return isSystem_ ? QGuiApplication::palette().color(role_) : fixed_;
}
