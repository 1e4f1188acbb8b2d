// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace blanqor::bench {

// The figures of one contender over several runs, in the order of the runs.
class Spread {
  public:
    void Add(double value) { m_values.push_back(value); }
    const std::vector<double>& Values() const { return m_values; }
    bool Empty() const { return m_values.empty(); }
    double Median() const;
    double Min() const;
    double Max() const;

  private:
    std::vector<double> m_values;
};

// "512 (480-530)": the median and the range, to three significant digits.
std::string SpreadText(const Spread& spread);
// "1.04": the median of value / reference run by run, each run of `value`
// against the run of `reference` in the same round, so that a disk that
// drifts between rounds moves both sides of a ratio alike; "-" where there
// is nothing to compare with.
std::string RatioText(const Spread& value, const Spread& reference);
// "3.1 MiB"
std::string KibibytesText(long kib);

// A Markdown table with columns padded to their widest cell.
std::string FormatTable(const std::vector<std::string>& header,
                        const std::vector<std::vector<std::string>>& rows);

}  // namespace blanqor::bench
