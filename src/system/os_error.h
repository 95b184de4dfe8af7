// The error raised when an OS call of a system check fails. The window's
// default error box shows what() like any other exception.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumaret {

class EOSError : public std::runtime_error {
public:
    // `systemText` is the system's UTF-8 text for `code`; unused for code 0.
    EOSError(std::uint32_t code, const std::string& systemText)
        : std::runtime_error(Message(code, systemText)), code_(code) {}

    std::uint32_t ErrorCode() const { return code_; }

    static std::string Message(std::uint32_t code, const std::string& systemText) {
        if (code == 0)
            return "A call to an OS function failed";
        // The code is printed as a signed 32-bit number, as "%d" prints it.
        return "System Error.  Code: " + std::to_string(static_cast<std::int32_t>(code)) + ".\r\n" + systemText;
    }

private:
    std::uint32_t code_;
};

}  // namespace lumaret
