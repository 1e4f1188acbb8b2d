// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace blanqor::test {

// A row of a parameterised table: a struct whose `Name` field says which
// case it is.
template <class Row>
concept NamedRow = requires(const Row& row) {
    std::string_view(row.Name);
};

// gtest prints a row beside its test ("where GetParam() = …") with the
// `PrintTo` that argument-dependent lookup finds in the row's namespace, or
// else as raw bytes. The tables are declared in the unnamed namespace of
// blanqor::test, which is one namespace per test file; declared into it
// here, this printer is found for every row of the file, and, more
// constrained than gtest's own, chosen over it.
namespace {
template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.Name;
}
}  // namespace

namespace row_printer_check {
// Hides every other PrintTo, so that the concept sees only the ones that
// argument-dependent lookup finds for the row.
void PrintTo() = delete;
template <class Row>
concept PrintedByName = requires(const Row& row, std::ostream* os) {
    PrintTo(row, os);
};
}  // namespace row_printer_check

// Names each row of a parameterised table after its `Name` field:
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(Row{.Name = "Empty", …}), RowName());
//
// so that a test is called Cases/Suite.Test/Empty, the same on every run and
// in every build, and `ctest --rerun-failed` or a history keyed by name finds
// it again; a failure prints the same name beside it. Without it a row is
// called by its index.
struct RowName {
    template <NamedRow Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        static_assert(row_printer_check::PrintedByName<Row>,
                      "declare the row in the unnamed namespace of blanqor::test, where its "
                      "printer is found");
        return std::string(info.param.Name);
    }
};

}  // namespace blanqor::test
