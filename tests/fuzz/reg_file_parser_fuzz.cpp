// The reader of the program's own .reg files (the undo files and snapshots it
// puts back) over any bytes: it never fails but by refusing, and what it takes
// is what the writer makes - written out again and read back, the entries
// give the same file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "regfile/reg_file.h"
#include "regfile/reg_file_parser.h"

namespace {

using namespace lumaret;

// The sections as the writer writes them; nullopt when it refuses a name.
std::optional<Bytes> Written(const std::vector<RegFileSection>& sections) {
    RegFileLines lines;
    for (const RegFileSection& section : sections) {
        if (section.removal) {
            lines.KeyRemoval(section.key);
            continue;
        }
        lines.Section(section.key);
        for (const RegFileValue& value : section.values) {
            if (value.removal)
                lines.ValueRemoval(value.name);
            else
                lines.Value(value.name, value.value);
        }
    }
    try {
        return RegFileBytes(RegFileText({u"; read back"}, lines));
    } catch (const EUnwritableRegName&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string error;
    const std::optional<std::vector<RegFileSection>> entries = ParseRegFile(Bytes(data, data + size), &error);
    if (!entries) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // Whatever the reader takes, the writer can write...
    const std::optional<Bytes> once = Written(*entries);
    FUZZ_CHECK(once.has_value());
    // ...and read back to sections that write the same file again.
    std::u16string again;
    const std::optional<std::vector<RegFileSection>> reread = ParseRegFile(*once, &again);
    FUZZ_CHECK(reread.has_value());
    const std::optional<Bytes> twice = Written(*reread);
    FUZZ_CHECK(twice.has_value() && *twice == *once);
    return 0;
}
