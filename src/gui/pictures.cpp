// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <array>

#include "gui/contrast.h"

// Outside any namespace, where the resource compiler defines the function.
static void InitPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace blanqor {

QString IconPath(const QString& name) {
    return ":/blanqor/" + name + ".svg";
}

QString BitmapPath(int number) {
    return ":/blanqor/" + QString::number(number) + ".svg";
}

QPixmap RenderPicture(const QString& path, QSize size, qreal pixelRatio) {
    if (!QFile::exists(path)) return {};
    QSvgRenderer renderer(path);
    // Device pixels: a size of 32x32 at ratio 1.5 gives 48x48. Once the pixmap carries the ratio,
    // the painter below works in logical pixels.
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    // A 100x50 drawing in a 32x32 size scales to 32x16 and lands at (0, 8).
    QSizeF drawn = renderer.defaultSize();
    drawn.scale(size, Qt::KeepAspectRatio);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF((size.width() - drawn.width()) / 2,
                                             (size.height() - drawn.height()) / 2),
                                     drawn));
    return pixmap;
}

QPixmap RenderPicture(const QString& path, QSize size, qreal pixelRatio, const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const bool dark = Contrast(window, Qt::white) > Contrast(window, Qt::black);
    // The edge takes one logical pixel on each side, so a side below 3 would leave no room for the
    // picture.
    if (!dark || size.width() < 3 || size.height() < 3)
        return RenderPicture(path, size, pixelRatio);
    QPixmap picture = RenderPicture(path, size - QSize(2, 2), pixelRatio);
    if (picture.isNull()) return picture;
    // Painting on the copy detaches it, so `picture` keeps its own colours.
    QPixmap edge = picture;
    {
        QPainter tint(&edge);
        // SourceIn keeps the picture's alpha and replaces its colour, which leaves a one-colour
        // silhouette. The block ends this painter before `edge` is drawn from.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(edge.rect(), WithContrast(window, window, palette.color(QPalette::WindowText),
                                                kLineContrast));
    }
    QPixmap result(size * pixelRatio);
    result.setDevicePixelRatio(pixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    constexpr std::array<QPoint, 8> kAround = {
        {{0, 1}, {2, 1}, {1, 0}, {1, 2}, {0, 0}, {2, 0}, {0, 2}, {2, 2}}};
    // The offsets surround (1, 1), where the picture itself goes last, so the silhouettes show one
    // logical pixel beyond its outline.
    for (const QPoint& at : kAround) painter.drawPixmap(at, edge);
    painter.drawPixmap(QPoint(1, 1), picture);
    return result;
}

void LoadPictures() {
    InitPictureResources();
}

}  // namespace blanqor
