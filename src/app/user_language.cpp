// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/user_language.h"

#include <QGuiApplication>
#include <clocale>
#include <filesystem>
#include <system_error>

#include "desktop_api/translation.h"

namespace blanqor {

void SpeakUserLanguage() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): before any thread starts
    std::setlocale(LC_ALL, "");
    std::error_code unknown;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", unknown);
    if (unknown) return;
    UseCatalogues((program.parent_path().parent_path() / "share" / "locale").string());
}

void FollowWritingDirection() {
    QGuiApplication::setLayoutDirection(RightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace blanqor
