// SPDX-License-Identifier: GPL-3.0-or-later
// BLANQOR.OPT, which lies in whatever directory Blanqor was started from
// and may hold anything.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/wipe_wnd.h"
#include "fuzz_check.h"
#include "os/posix_file_system.h"
#include "support/scripted_shell.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const blanqor::test::TempDir dir;  // also the current directory
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    blanqor::test::WriteFile(dir / blanqor::kOptionsFileName, bytes);

    blanqor::test::ScriptedShell shell;
    blanqor::PosixFileSystem files;
    const blanqor::TWipeWnd window("Blanqor", shell, files);

    // Exactly three bytes are read as they say; anything else is the defaults.
    const bool read = size == 3;
    const auto kb = read ? data[2] : 0;
    FUZZ_CHECK(window.SecureWipe == (read ? data[0] == 1 : true));
    FUZZ_CHECK(window.Mute == (read && data[1] == 1));
    FUZZ_CHECK(window.CacheSize ==
               (read && kb <= 63 ? kb * blanqor::kKilobyte : blanqor::kDefaultCacheSize));
    FUZZ_CHECK(shell.Boxes.empty());
    return 0;
}
