/*
 * Judges plain values and makes no system call, so the caller must gather the facts from the open
 * handle first. MayReadOpened uses FinalPathDriveRoot as a gate: without a drive root the volume
 * kind is not even looked at.
 */
#include "picture/picture_open_rules.h"

#include <string_view>

namespace lumaret {

std::u16string FinalPathDriveRoot(const std::u16string& finalPath) {
    // "\\?\" then a drive letter, a colon and a backslash.
    constexpr size_t kPrefix = 4;
    // The length is tested first so the three reads behind the prefix stay in bounds: "\\?\C:" has
    // 6 characters, one short of the 7 needed.
    if (finalPath.size() < kPrefix + 3 || finalPath.compare(0, kPrefix, u"\\\\?\\") != 0)
        return {};
    const char16_t letter = finalPath[kPrefix];
    const bool isLetter = (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
    if (!isLetter || finalPath[kPrefix + 1] != u':' || finalPath[kPrefix + 2] != u'\\')
        return {};
    return finalPath.substr(kPrefix, 3);
}

bool MayReadOpened(const OpenedFileFacts& facts, OpenedKind wanted) {
    if (facts.reparsePoint || facts.object != OpenedObjectKind::kDisk)
        return false;
    if (facts.directory != (wanted == OpenedKind::kFolder))
        return false;
    // A share is reached over the network with the administrator's credentials, whatever the file holds.
    if (FinalPathDriveRoot(facts.finalPath).empty())
        return false;
    // Optical, RAM disk and unknown volumes are refused even with a drive letter.
    return facts.volume == VolumeKind::kFixed || facts.volume == VolumeKind::kRemovable;
}

bool IsEntryName(const std::u16string& name) {
    constexpr size_t kLongestComponent = 255;
    if (name.empty() || name.size() > kLongestComponent || name == u"." || name == u"..")
        return false;
    for (const char16_t c : name) {
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            return false;
    }
    return true;
}

}  // namespace lumaret
