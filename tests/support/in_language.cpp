// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/in_language.h"

#include <clocale>
#include <cstdlib>
#include <sstream>

#include "desktop_api/translation.h"

namespace blanqor::test {
namespace {

// Sets `category` to `locale`, answering the one it had.
std::string SwapLocale(int category, const std::string& locale) {
    std::string before = std::setlocale(category, nullptr);
    std::setlocale(category, locale.c_str());
    return before;
}

}  // namespace

std::vector<std::string> CatalogueLanguages() {
    std::istringstream list(BLANQOR_LANGUAGES);
    std::vector<std::string> languages;
    for (std::string language; list >> language;) languages.push_back(language);
    return languages;
}

InLanguage::InLanguage(const std::string& language, const std::string& locale) {
    if (const char* before = std::getenv("LANGUAGE")) m_language = before;
    UseCatalogues(BLANQOR_LOCALE_DIR);
    setenv("LANGUAGE", language.c_str(), 1);
    // gettext reads LANGUAGE only where the messages' locale is not C, and
    // looks again once the locale has been set anew.
    m_messages = SwapLocale(LC_MESSAGES, locale);
    m_numeric = SwapLocale(LC_NUMERIC, locale);
}

InLanguage::~InLanguage() {
    if (m_language) {
        setenv("LANGUAGE", m_language->c_str(), 1);
    } else {
        unsetenv("LANGUAGE");
    }
    std::setlocale(LC_NUMERIC, m_numeric.c_str());
    std::setlocale(LC_MESSAGES, m_messages.c_str());
}

}  // namespace blanqor::test
