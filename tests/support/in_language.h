// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace blanqor::test {

// The languages the build has a catalogue for (po/LINGUAS).
std::vector<std::string> CatalogueLanguages();

// While it lives, the program's texts are those of `language` from the
// build's catalogues, and its messages and numbers follow `locale`; then the
// language and locale from before come back.
class InLanguage {
  public:
    explicit InLanguage(const std::string& language, const std::string& locale = "C.UTF-8");
    ~InLanguage();
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

  private:
    std::optional<std::string> m_language;
    std::string m_messages;
    std::string m_numeric;
};

}  // namespace blanqor::test
