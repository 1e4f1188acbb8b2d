// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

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
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QSizeF drawn = renderer.defaultSize();
    drawn.scale(size, Qt::KeepAspectRatio);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF((size.width() - drawn.width()) / 2,
                                             (size.height() - drawn.height()) / 2),
                                     drawn));
    return pixmap;
}

void LoadPictures() {
    InitPictureResources();
}

}  // namespace blanqor
