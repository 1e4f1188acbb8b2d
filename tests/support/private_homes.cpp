// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test program: every wipe looks for the desktop's
// traces of its files in the user's cache and data directories, and must
// neither read nor rewrite the real user's recently-used lists and
// thumbnails. Before the first test, XDG_CACHE_HOME and XDG_DATA_HOME point
// to empty directories of the program's own (the programs it starts inherit
// them); after the last, those are removed and the variables restored. A
// test that needs traces plants them in a home of its own (DesktopTraces).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace blanqor::test {
namespace {

constexpr const char* kCache = "XDG_CACHE_HOME";
constexpr const char* kData = "XDG_DATA_HOME";

class PrivateHomes : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/blanqor-homes-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
        for (const auto& [variable, folder] : {std::pair{kCache, "/cache"}, {kData, "/data"}}) {
            const char* before = std::getenv(variable);
            m_saved.emplace_back(
                variable, before != nullptr ? std::optional<std::string>(before) : std::nullopt);
            const std::string home = m_path + folder;
            ::mkdir(home.c_str(), 0700);
            ::setenv(variable, home.c_str(), 1);
        }
    }

    void TearDown() override {
        for (const auto& [variable, before] : m_saved) {
            if (before) {
                ::setenv(variable.c_str(), before->c_str(), 1);
            } else {
                ::unsetenv(variable.c_str());
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

  private:
    std::string m_path;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

const bool registered = [] {
    ::testing::AddGlobalTestEnvironment(new PrivateHomes);
    return true;
}();

}  // namespace
}  // namespace blanqor::test
