// SPDX-License-Identifier: GPL-3.0-or-later
#include "table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace blanqor::bench {
namespace {

// Turns measured figures into short texts and lays them out as a Markdown table. Spread keeps the
// values in the order they were added, which lets RatioText pair two contenders by index. Median,
// Min and Max need at least one value, so RatioText checks for an empty result before asking for a
// median. FormatTable measures the columns first and then builds the lines through Row.
std::string Significant(double value) {
    char text[32];
    if (value >= 100) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else if (value >= 10) {
        std::snprintf(text, sizeof text, "%.1f", value);
    } else {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    return text;
}

std::string Row(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
    std::string line = "|";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        line += " " + cells[i] + std::string(widths[i] - cells[i].size(), ' ') + " |";
    }
    return line + "\n";
}

}  // namespace

double Spread::Median() const {
    // A copy is sorted, because RatioText relies on the stored order of the runs.
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t mid = sorted.size() / 2;
    // With an even count the two middle values are averaged: 1, 2, 4 and 9 give 3.
    return sorted.size() % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

double Spread::Min() const {
    return *std::min_element(m_values.begin(), m_values.end());
}
double Spread::Max() const {
    return *std::max_element(m_values.begin(), m_values.end());
}

std::string SpreadText(const Spread& spread) {
    return Significant(spread.Median()) + " (" + Significant(spread.Min()) + "-" +
           Significant(spread.Max()) + ")";
}

std::string RatioText(const Spread& value, const Spread& reference) {
    Spread ratios;
    const std::size_t runs = std::min(value.Values().size(), reference.Values().size());
    for (std::size_t run = 0; run < runs; ++run) {
        // A round whose reference is zero is left out: 6 and 9 against 3 and 0 leave one ratio,
        // "2.00".
        if (reference.Values()[run] > 0) {
            ratios.Add(value.Values()[run] / reference.Values()[run]);
        }
    }
    if (ratios.Empty()) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", ratios.Median());
    return text;
}

std::string KibibytesText(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
    return text;
}

std::string FormatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        widths[i] = header[i].size();
        // Each row needs exactly as many cells as the header, since Row looks up a width for each
        // cell.
        for (const auto& row : rows) widths[i] = std::max(widths[i], row[i].size());
    }
    std::vector<std::string> rule;
    for (std::size_t width : widths) rule.push_back(std::string(width, '-'));
    std::string table = Row(header, widths) + Row(rule, widths);
    for (const auto& row : rows) table += Row(row, widths);
    return table;
}

}  // namespace blanqor::bench
