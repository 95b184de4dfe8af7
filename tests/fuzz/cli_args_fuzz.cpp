// The console's argument parser over any command line: it parses or names
// what is wrong, and a command line it accepts is one the commands can run.
//
// Input: UTF-16LE code units, the arguments separated by zero units.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumaret;
    std::vector<std::u16string> args(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            args.emplace_back();
        else
            args.back().push_back(unit);
    }
    const CliParseResult result = ParseCommandLine(args);
    if (!result.Ok())
        return 0;
    const CliCommand& command = result.command;
    switch (command.verb) {
        case CliVerb::Export:
            FUZZ_CHECK(command.exported == CliVerb::Restore || command.exported == CliVerb::Revert);
            FUZZ_CHECK(!command.file.empty());
            break;
        case CliVerb::Snapshot:
            FUZZ_CHECK(!command.file.empty());
            break;
        case CliVerb::Help:
        case CliVerb::Restore:
        case CliVerb::Revert:
        case CliVerb::Status:
            break;
        default:
            FUZZ_CHECK(!"a verb the commands do not know");
    }
    return 0;
}
