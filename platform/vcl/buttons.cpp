#include "buttons.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kGlyphSize = 18;

// An open door in its frame, drawn here so that no picture file is needed. Qt greys it out by
// itself while the button is disabled.
QIcon openDoor()
{
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(3, 1, 11, 15); // the frame, light from outside
    painter.setBrush(QColor(128, 128, 0));
    const QPoint leaf[] = {{3, 1}, {9, 3}, {9, 17}, {3, 16}};
    painter.drawPolygon(leaf, 4); // the door leaf, swung open toward the viewer
    painter.setPen(QColor(255, 255, 0));
    painter.drawPoint(8, 10); // the knob
    return QIcon(pixmap);
}

} // namespace

TBitBtn::TBitBtn(QWidget* parent) : TButton(parent)
{
    setIconSize(QSize(kGlyphSize, kGlyphSize));
}

void TBitBtn::SetKind(TBitBtnKind)
{
    SetCaption("&Close");
    setIcon(openDoor());
    // Neither the default nor the cancel button: Enter clicks it only while it has the focus.
    setDefault(false);
    OnClick = [this](TObject*) { window()->close(); };
}
