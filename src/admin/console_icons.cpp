/*
 * Builds the console's pictures. Action icons come from the icon theme, with the style's standard
 * pixmaps as the fallback. The status light, tray frames and program icon are painted with
 * QPainter onto transparent pixmaps. PaintMark is shared by the tray frames and the program icon
 * and scales everything to the box it is given.
 */
#include "admin/console_icons.h"

#include <QWidget>

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace orvanta::console {

namespace {

// The program's mark: a blue tile with a white check, the sign of a scored class.
void PaintMark(QPainter& painter, const QRectF& box) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1e, 0x6f, 0xc8));
    // The corner radius is 18% of the box, so the tile keeps its shape at every size.
    painter.drawRoundedRect(box, box.width() * 0.18, box.height() * 0.18);
    QPen pen(Qt::white, box.width() * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath check;
    // Points are fractions of the box; for the tray box (4, 4, 24, 24) the check runs from (10,
    // 16.48) through (14.32, 20.8) to (22.24, 11.68).
    check.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
    check.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
    check.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
    painter.drawPath(check);
}

}  // namespace

void UseFallbackIconTheme() {
    // Any other theme the desktop names is left as it is.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) QIcon::setThemeName("breeze");
    QIcon::setFallbackThemeName("breeze");
}

QIcon ThemeIcon(const char* themeName, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback));
}

QPixmap StatusPicture(bool running) {
    QPixmap picture(21, 21);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The centre (8, 8) sits up and to the left of the circle's centre (10.5, 10.5), which gives
    // the light a highlight.
    QRadialGradient light(QPointF(8, 8), 11);
    light.setColorAt(0, running ? QColor(0xb8, 0xf5, 0xa0) : QColor(0xee, 0xee, 0xee));
    light.setColorAt(1, running ? QColor(0x2e, 0x9d, 0x2e) : QColor(0x8a, 0x8a, 0x8a));
    painter.setPen(QPen(running ? QColor(0x1d, 0x6b, 0x1d) : QColor(0x60, 0x60, 0x60), 1));
    painter.setBrush(light);
    painter.drawEllipse(QRectF(2.5, 2.5, 16, 16));
    return picture;
}

std::vector<QIcon> TrayFrames() {
    std::vector<QIcon> frames;
    constexpr int kFrames = 8;
    for (int i = 0; i < kFrames; ++i) {
        QPixmap frame(32, 32);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        PaintMark(painter, QRectF(4, 4, 24, 24));
        painter.setPen(QPen(QColor(0x2e, 0x9d, 0x2e), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree, and negative angles turn clockwise. Each frame
        // starts 45° further on with a 90° arc, so the eight frames make one full turn.
        painter.drawArc(QRectF(1.5, 1.5, 29, 29), -i * 45 * 16, 90 * 16);
        frames.emplace_back(frame);
    }
    return frames;
}

QIcon ProgramIcon() {
    QIcon icon;
    // One pixmap per size lets QIcon pick the closest one instead of scaling a single picture.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        PaintMark(painter, QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88));
        icon.addPixmap(pixmap);
    }
    return icon;
}

void NameOverflowButton(QWidget* toolBar) {
    // If the tool bar has no such child, it is left unnamed.
    if (auto* more = toolBar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("更多"));
}

}  // namespace orvanta::console
