// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/user_language.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "desktop_api/translation.h"

namespace blanqor {
namespace {

bool IsPlainC(const char* locale) {
    return locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
}

}  // namespace

void SpeakUserLanguage() {
    // NOLINTBEGIN(concurrency-mt-unsafe): before any thread starts
    std::setlocale(LC_ALL, "");
    // gettext passes LANGUAGE by in the C locale; someone who sets it asks
    // for that language all the same (LANGUAGE=de blanqor). Through the
    // environment, since every application object of Qt sets the locale
    // from it anew.
    if (std::getenv("LANGUAGE") != nullptr && IsPlainC(std::setlocale(LC_MESSAGES, nullptr))) {
        setenv(std::getenv("LC_ALL") != nullptr ? "LC_ALL" : "LC_MESSAGES", "C.UTF-8", 1);
        std::setlocale(LC_ALL, "");
    }
    // NOLINTEND(concurrency-mt-unsafe)
    std::error_code unknown;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", unknown);
    if (unknown) return;
    UseCatalogues((program.parent_path().parent_path() / "share" / "locale").string());
}

void TranslateQtTexts() {
    const std::string language = CatalogueLanguage();
    if (language.empty()) return;
    auto translator = std::make_unique<QTranslator>();
    // "qtbase_pt_BR", or "qtbase_pt" where Qt has no Brazilian one.
    if (!translator->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return;
    }
    translator->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(translator.release());
}

void FollowWritingDirection() {
    QGuiApplication::setLayoutDirection(RightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

}  // namespace blanqor
