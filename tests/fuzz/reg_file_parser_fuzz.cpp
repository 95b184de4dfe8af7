// The reader of the program's own .reg files (the undo files and snapshots it
// puts back) over any bytes: it never fails but by refusing, and what it takes
// is what the writer makes - written out again and read back, the entries
// give the same file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "association/reg_file.h"
#include "association/reg_file_parser.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace lumaret;

// The entries as the writer writes them; nullopt when it refuses a name.
std::optional<Bytes> Written(const std::vector<RegFileEntry>& entries) {
    RegFileLines lines;
    for (const RegFileEntry& entry : entries) {
        switch (entry.kind) {
            case RegFileEntry::Kind::Key:
                lines.Section(entry.key);
                break;
            case RegFileEntry::Kind::KeyRemoval:
                lines.KeyRemoval(entry.key);
                break;
            case RegFileEntry::Kind::Value:
                lines.Section(entry.key);
                lines.Value(entry.name, entry.value);
                break;
            case RegFileEntry::Kind::ValueRemoval:
                lines.Section(entry.key);
                lines.ValueRemoval(entry.name);
                break;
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
    const std::optional<std::vector<RegFileEntry>> entries = ParseRegFile(Bytes(data, data + size), &error);
    if (!entries) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    // Whatever the reader takes, the writer can write...
    const std::optional<Bytes> once = Written(*entries);
    FUZZ_CHECK(once.has_value());
    // ...and read back to entries that write the same file again.
    std::u16string again;
    const std::optional<std::vector<RegFileEntry>> reread = ParseRegFile(*once, &again);
    FUZZ_CHECK(reread.has_value());
    const std::optional<Bytes> twice = Written(*reread);
    FUZZ_CHECK(twice.has_value() && *twice == *once);
    return 0;
}
