// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QWidget>

#include "desktop_api/dialog.h"

namespace blanqor {

// The widget that stands for a control of the old classes: "STATIC" (text or
// an icon), "BorBtn" (push button, picture button for OK, Yes and No, or a
// bitmap), "BorShade" (a shaded frame), "BorCheck" (check box) and "Edit".
// nullptr for any other class. `place` is where it goes, in pixels of
// `parent`.
QWidget* CreateControl(const TControl& control, const QRect& place, QWidget* parent);

// Static text in as many lines as it is given room for (one unless told):
// the words wrap, a word longer than the line breaks where it must, and
// what still does not fit is shortened in the middle of the last line, where
// a file name is least telling. '\n' starts a new line.
//
// Screen readers get the whole text as its name and the description, if it
// has one, beside it; the tooltip shows the description, or the whole text
// where it had to be shortened.
class StaticText : public QLabel {
    Q_OBJECT
  public:
    StaticText(const QString& text, Qt::Alignment alignment, QWidget* parent);
    QString FullText() const { return m_text; }
    void SetFullText(const QString& text);
    void SetDescription(const QString& description);
    // The most lines the text may take; at least one.
    void SetLines(int lines);
    // How many lines the whole text needs at `width`.
    int LinesNeeded(int width) const;
    // The width the whole text needs on lines of its own.
    int WidthNeeded() const;
    // Marks the character at `index` of the text as its mnemonic, shown while
    // the text is shown whole; -1 for none.
    void SetMnemonic(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Fit();
    QString m_text;
    QString m_description;
    int m_lines = 1;
    int m_mnemonic = -1;
};

// One of the program's pictures, drawn at the size of its place from the
// SVG and named after the SVG's title. It takes no focus and no clicks.
class Picture : public QLabel {
    Q_OBJECT
  public:
    Picture(QString path, QWidget* parent);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Render();
    QString m_path;
};

// The shaded frame drawn behind a group of controls, in colours taken from
// the palette so that the texts and controls on it stand out as they do on
// the dialog itself.
class ShadeFrame : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    QColor Fill() const;
    QColor Border() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace blanqor
