// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/fitted_text.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>
#include <utility>
#include <vector>

namespace blanqor {
namespace {

// Where each line of `text` starts and how long it is, at `width`.
std::vector<std::pair<int, int>> BreakLines(const QString& text, const QFont& font,
                                            QPaintDevice* device, int width) {
    QString laidOut = text;
    // QTextLayout starts a new line at a line separator but not at '\n'. The swap is one character
    // for one, so positions found in the copy hold in `text` too.
    laidOut.replace('\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<std::pair<int, int>> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the start and
        // length are read.
        line.setLineWidth(width);
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

QString Line(const QString& text, std::pair<int, int> line) {
    // A line's length counts the spaces and the break that end it; left in, the break would double
    // once the lines are joined by '\n'.
    static const QRegularExpression kTrailing("[\\s\\x{2028}]+$");
    return text.mid(line.first, line.second).remove(kTrailing);
}

// `text` with its first `name` shortened in the middle to the most of
// `name` that lets the text fit in `lines`, or unchanged where even the
// shortest does not.
QString WithNameShortened(const QString& text, const QString& name, const QFont& font,
                          QPaintDevice* device, int width, int lines) {
    // Searching for an empty name would match at 0, so it is treated as not found.
    const qsizetype at = name.isEmpty() ? -1 : text.indexOf(name);
    if (at < 0) return text;
    const QFontMetrics metrics(font, device);
    const auto shortened = [&](int nameWidth) {
        return QString(text).replace(at, name.size(),
                                     metrics.elidedText(name, Qt::ElideMiddle, nameWidth));
    };
    // Never shorter than the ellipsis: the name is still seen to be there.
    const int shortest = metrics.horizontalAdvance(QChar(0x2026));
    // Binary search over the name's pixel width: `fits` is the widest known to fit, `tooWide` one
    // that does not, as the caller has already found the full text too long. With an ellipsis of
    // 10 and a name of 100, it starts at 9 and 100 and first tries 54.
    int fits = shortest - 1;
    int tooWide = metrics.horizontalAdvance(name);
    while (tooWide - fits > 1) {
        const int middle = (fits + tooWide) / 2;
        const bool fitting = LinesOf(shortened(middle), font, device, width) <= lines;
        (fitting ? fits : tooWide) = middle;
    }
    // Still one below the shortest, `fits` means that no width tried was enough.
    return fits < shortest ? text : shortened(fits);
}

}  // namespace

int LinesOf(const QString& text, const QFont& font, QPaintDevice* device, int width) {
    return static_cast<int>(BreakLines(text, font, device, width).size());
}

FittedText FitText(const QString& text, const QFont& font, QPaintDevice* device, int width,
                   int lines, const QString& name) {
    // At least one line, so that `lines - 1` below is a valid index.
    lines = std::max(1, lines);
    QString fitting = text;
    if (LinesOf(text, font, device, width) > lines) {
        fitting = WithNameShortened(text, name, font, device, width, lines);
    }
    const auto broken = BreakLines(fitting, font, device, width);
    QStringList shown;
    const int whole = std::min(static_cast<int>(broken.size()), lines);
    for (int i = 0; i < whole; ++i) shown << Line(fitting, broken[i]);
    if (static_cast<int>(broken.size()) > lines) {
        QString rest = fitting.mid(broken[lines - 1].first);
        rest.replace('\n', ' ');
        shown.back() = QFontMetrics(font, device).elidedText(rest, Qt::ElideMiddle, width);
    }
    return {shown.join('\n'), fitting != text || static_cast<int>(broken.size()) > lines};
}

}  // namespace blanqor
