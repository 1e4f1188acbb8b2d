// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/mount_info.h"

#include <fstream>
#include <sstream>

namespace blanqor {
namespace {

// mountinfo writes a space, tab, newline and backslash in a path as an
// octal escape ("\040").
std::string Unescaped(const std::string& field) {
    const auto octal = [&field](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            out.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::string MountIdOf(int fd) {
    std::ifstream fdinfo("/proc/self/fdinfo/" + std::to_string(fd));
    for (std::string key; fdinfo >> key && key != "mnt_id:";) {
    }
    std::string mountId;
    fdinfo >> mountId;
    return mountId;
}

}  // namespace

// A line: "id parent maj:min root point options [tags] - type source
// super-options".
std::optional<MountInfo> FindMount(int fd) {
    const std::string mountId = MountIdOf(fd);
    if (mountId.empty()) return std::nullopt;
    std::ifstream mountinfo("/proc/self/mountinfo");
    for (std::string line; std::getline(mountinfo, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, field;
        if (!(fields >> id) || id != mountId) continue;
        fields >> parent >> device >> root >> point;
        while (fields >> field && field != "-") {
        }
        MountInfo mount;
        mount.MountPoint = Unescaped(point);
        fields >> mount.Type >> mount.Source >> mount.SuperOptions;
        mount.Source = Unescaped(mount.Source);
        return mount;
    }
    return std::nullopt;
}

bool HasMountOption(const std::string& options, const std::string& option) {
    return ("," + options + ",").find("," + option + ",") != std::string::npos;
}

}  // namespace blanqor
