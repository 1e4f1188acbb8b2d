// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace blanqor::test {

// A fresh directory that is also the current directory for its lifetime,
// since the wipe renames files into the current directory.
class TempDir {
  public:
    // Under $TMPDIR, else /tmp.
    TempDir();
    // Under `parent`, for a test that needs a particular filesystem.
    explicit TempDir(const std::string& parent);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
    std::string m_previous;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Names in `dir`, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& dir);
// Leaves a socket file at `path` that nobody listens on, as a server that
// ended without removing it does; false where it cannot be bound.
bool MakeSocketFile(const std::string& path);

// Whether the test runs with root's privileges (mounts, chattr …).
bool IsRoot();

}  // namespace blanqor::test
