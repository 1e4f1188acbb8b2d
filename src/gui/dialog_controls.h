// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>

namespace blanqor {

// A control of a dialog, whether from its template or added at run time,
// placed in pixels of the dialog's client area.
struct ControlSpec {
    int Id = -1;
    std::string ClassName;
    std::string Text;
    QRect Rect;
    std::uint32_t Style = 0;
    std::size_t TextLen = 0;
};

// The widget that stands for a control of the old classes: "STATIC" (text or
// an icon), "BorBtn" (push button, picture button for OK, Yes and No, or a
// bitmap button), "BorShade" (a shaded frame), "BorCheck" (check box) and
// "Edit". nullptr for any other class.
QWidget* CreateControl(const ControlSpec& shape, QWidget* parent);

// Static text. On a single line, a text too long for its place is shortened
// in the middle, where a file name is least telling, and shown whole as its
// tooltip; a place with room for more lines wraps the words, as the old
// statics did, and breaks lines at '\n'.
class StaticText : public QLabel {
    Q_OBJECT
  public:
    StaticText(const QString& text, Qt::Alignment alignment, QWidget* parent);
    QString FullText() const { return m_text; }
    void SetFullText(const QString& text);
    // A single line takes at least a line's height and, where its text is
    // wider than its place, the room it needs, keeping its alignment, within
    // `room` pixels of the dialog; the templates measured for a narrower font.
    void Widen(int room);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Fit();
    QString m_text;
};

// A button that is one of the program's pictures.
class BitmapButton : public QAbstractButton {
    Q_OBJECT
  public:
    BitmapButton(QString picturePath, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_picturePath;
};

// The shaded frame drawn behind a group of controls.
class ShadeFrame : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace blanqor
