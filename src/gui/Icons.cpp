// Icons.cpp: window and program icons painted from simple shapes.
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zolv {

namespace {

// Draws each icon as a speech bubble with one character in it. LookOf chooses colour and character
// for a window kind, and PaintBubble draws them on a transparent square image. Its shapes are
// fractions of the side, so the same drawing serves every size the icons are built from.
struct KindLook {
    QColor colour;
    char mark;
};

KindLook LookOf(WindowKind kind) {
    switch (kind) {
        case WindowKind::Status:
            return {QColor(0x2d, 0x43, 0xa5), 'S'};
        case WindowKind::Channel:
            return {QColor(0x00, 0x8f, 0x00), '#'};
        case WindowKind::Query:
            return {QColor(0x9f, 0x00, 0x9f), 'Q'};
        case WindowKind::Transfer:
            return {QColor(0xc0, 0x60, 0x00), 'T'};
        case WindowKind::ChannelsList:
            return {QColor(0x00, 0x70, 0x80), 'L'};
        case WindowKind::Finger:
            return {QColor(0x80, 0x60, 0x40), 'F'};
        case WindowKind::UrlList:
            return {QColor(0x40, 0x40, 0xc0), 'U'};
        case WindowKind::NotifyList:
            return {QColor(0xa0, 0x20, 0x20), 'N'};
        case WindowKind::Links:
            return {QColor(0x50, 0x50, 0x50), 'K'};
        // Falls out to the grey question mark, which also serves a value outside the enum. With no
        // default label, a compiler can warn about a kind left out.
        case WindowKind::Unset:
            break;
    }
    return {QColor(0x60, 0x60, 0x60), '?'};
}

// A speech bubble with the kind's mark in it.
void PaintBubble(QPainter& p, int size, QColor colour, char mark) {
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.68), s * 0.16, s * 0.16);
    QPainterPath tail;
    tail.moveTo(s * 0.22, s * 0.66);
    tail.lineTo(s * 0.18, s * 0.94);
    tail.lineTo(s * 0.46, s * 0.70);
    tail.closeSubpath();
    // The outline is a 24th of the side but at least one pixel: 2 at size 48, 1 at size 16.
    p.setPen(QPen(colour.darker(150), std::max(1.0, s / 24)));
    p.setBrush(colour);
    // The tail starts inside the body, so the shapes are united first; otherwise its outline would
    // cross the bubble.
    p.drawPath(bubble.united(tail));
    QFont font;
    font.setBold(true);
    // Half the side, so 8 pixels at size 16; the floor of 6 matters only below size 12.
    font.setPixelSize(std::max(6, int(s * 0.5)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.68), Qt::AlignCenter, QString(QChar(mark)));
}

}  // namespace

QImage KindImage(WindowKind kind, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    const KindLook look = LookOf(kind);
    PaintBubble(p, size, look.colour, look.mark);
    return image;
}

QIcon KindIcon(WindowKind kind) {
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(KindImage(kind, size)));
    return icon;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        PaintBubble(p, size, QColor(0x2d, 0x43, 0xa5), 'Z');
        // The painter is still in scope, so it is ended before the image is read.
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace zolv
