// The console's output for the native tests: its lines, and the one file a
// command writes (or a refusal to write it).
#pragma once

#include <string>
#include <vector>

#include "base/utf.h"
#include "cli/cli_app.h"
#include "registry/registry_types.h"

namespace lumaret::test {

class RecordingOutput : public CliOutput {
public:
    void Out(const std::u16string& line) override { out.push_back(ToUtf8(line)); }
    void Err(const std::u16string& line) override { err.push_back(ToUtf8(line)); }
    bool WriteWholeFile(const std::u16string& path, const Bytes& bytes, std::u16string* reason) override {
        writtenPath = path;
        if (!fileWritable) {
            *reason = u"Access is denied.";
            return false;
        }
        writtenBytes = bytes;
        return true;
    }

    std::vector<std::string> out;
    std::vector<std::string> err;
    bool fileWritable = true;
    std::u16string writtenPath;
    Bytes writtenBytes;
};

}  // namespace lumaret::test
