#include "system/supported_system.h"

namespace lumaret {

namespace {

// Every table name below version 6.2 contains one of these; the last four
// cover the server and 3.11 names that hold none of the first eight.
constexpr const char16_t* kUnsupportedNames[] = {
    u"Windows 7",  u"Windows Vista", u"Windows 98",  u"Windows 95",  u"Windows Me",  u"Windows NT",
    u"Windows XP", u"Windows 2000",  u"Server 2003", u"Server 2008", u".NET Server", u"Windows 3.11",
};

}  // namespace

bool IsUnsupportedEdition(const std::u16string& editionName) {
    for (const char16_t* name : kUnsupportedNames) {
        if (editionName.find(name) != std::u16string::npos)
            return true;
    }
    return false;
}

std::u16string UnsupportedSystemMessage(const std::u16string& editionName) {
    return editionName +
           u" is not a supported operating system. Only Windows 8, Windows 8.1, Windows 10, or higher is required.";
}

}  // namespace lumaret
