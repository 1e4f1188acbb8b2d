// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/directory_syncs.h"

#include <algorithm>

namespace blanqor {
namespace {

// Each pending directory holds a descriptor; a drop that touches many
// directories syncs before it holds more than this.
constexpr std::size_t kMaxHeld = 16;

}  // namespace

DirectorySyncs::~DirectorySyncs() {
    CloseAll();
}

void DirectorySyncs::Changed(int handle, const FileIdentity& identity, bool current) {
    if (m_held.empty() && !m_current) m_since = std::chrono::steady_clock::now();
    m_current = m_current || current;
    const bool held = std::any_of(m_held.begin(), m_held.end(),
                                  [&](const Held& h) { return h.Identity == identity; });
    if (held) return;
    if (m_held.size() == kMaxHeld) SyncAll();
    // A descriptor of its own, since the caller's closes with the file.
    Held entry{identity, -1};
    if (m_files.OpenDirectory(handle, ".", identity, entry.Handle) == 0) {
        m_held.push_back(entry);
    } else {
        m_files.SyncDirectory(handle);
    }
}

void DirectorySyncs::SyncIfDue(std::chrono::milliseconds delay) {
    if (m_held.empty() && !m_current) return;
    if (std::chrono::steady_clock::now() - m_since >= delay) SyncAll();
}

void DirectorySyncs::SyncAll() {
    for (const Held& h : m_held) m_files.SyncDirectory(h.Handle);
    if (m_current) m_files.SyncDirectory(kCurrentDirectory);
    m_current = false;
    CloseAll();
}

void DirectorySyncs::CloseAll() {
    for (const Held& h : m_held) m_files.Close(h.Handle);
    m_held.clear();
}

}  // namespace blanqor
