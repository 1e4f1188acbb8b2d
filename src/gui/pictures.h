// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QtGlobal>

namespace blanqor {

// The program's pictures are SVG resources, drawn at whatever size and pixel
// ratio the screen wants: the icons by their resource name ("ICON_1") and the
// bitmaps by their number (1103, 1104).
QString IconPath(const QString& name);
QString BitmapPath(int number);

// The picture at `path` drawn into `size` logical pixels, keeping its aspect
// ratio and centred; a null pixmap when there is no such picture.
QPixmap RenderPicture(const QString& path, QSize size, qreal pixelRatio);
// The same, to stand on a window of `palette`: on a dark window, where the
// pictures' own dark outlines vanish, a light edge keeps their shape.
QPixmap RenderPicture(const QString& path, QSize size, qreal pixelRatio, const QPalette& palette);

// The resources live in a static library, so they must be registered by hand.
void LoadPictures();

}  // namespace blanqor
