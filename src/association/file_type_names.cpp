/*
 * Converts file-type groups to display names and back, with one screen-order table driving both
 * the name lookup and the comma-separated list.
 */
#include "association/file_type_names.h"

#include "base/ascii_case.h"

namespace lumaret {

// This order differs from the enum's, which the restore follows. A group left out here could be
// neither found by name nor listed.
const std::array<FileTypeGroup, kFileTypeGroupCount>& ScreenOrderGroups() {
    static const std::array<FileTypeGroup, kFileTypeGroupCount> groups = {
        FileTypeGroup::Jpeg, FileTypeGroup::Bmp, FileTypeGroup::Png,
        FileTypeGroup::Tiff, FileTypeGroup::Wdp, FileTypeGroup::Gif,
    };
    return groups;
}

std::u16string FileTypeGroupName(FileTypeGroup group) {
    switch (group) {
        case FileTypeGroup::Bmp:
            return u"BMP";
        case FileTypeGroup::Jpeg:
            return u"JPEG";
        case FileTypeGroup::Png:
            return u"PNG";
        case FileTypeGroup::Gif:
            return u"GIF";
        case FileTypeGroup::Tiff:
            return u"TIFF";
        case FileTypeGroup::Wdp:
            return u"WDP";
    }
    // Reached only by a value outside the enum.
    return u"";
}

// ASCII case is ignored but the whole name must match: "jpeg" is found, "jpg" is not.
std::optional<FileTypeGroup> FileTypeGroupFromName(const std::u16string& name) {
    const std::u16string lower = AsciiLower(name);
    for (FileTypeGroup group : ScreenOrderGroups()) {
        if (AsciiLower(FileTypeGroupName(group)) == lower)
            return group;
    }
    return std::nullopt;
}

std::u16string FileTypeGroupList(FileTypeGroupSet groups) {
    std::u16string list;
    for (FileTypeGroup group : ScreenOrderGroups()) {
        if (!groups.Has(group))
            continue;
        // The separator precedes every name but the first, so Bmp and Jpeg give "JPEG, BMP".
        if (!list.empty())
            list += u", ";
        list += FileTypeGroupName(group);
    }
    return list;
}

}  // namespace lumaret
