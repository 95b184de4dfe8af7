// The names of the six file-type groups as people read and type them: the
// first word of each check box ("JPEG", "BMP", ...) and its lower-case form
// on the command line.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "association/catalogue.h"

namespace lumaret {

// The groups in the order of the check boxes on screen: JPEG, BMP, PNG,
// TIFF, WDP, GIF.
const std::array<FileTypeGroup, kFileTypeGroupCount>& ScreenOrderGroups();

// "JPEG", "BMP", "PNG", "TIFF", "WDP" or "GIF".
std::u16string FileTypeGroupName(FileTypeGroup group);

// The group a command-line word names, without regard to ASCII case: only
// the six group names themselves, no other spelling of an extension.
std::optional<FileTypeGroup> FileTypeGroupFromName(const std::u16string& name);

// The groups of `groups` in screen order, joined by ", "; empty for none.
std::u16string FileTypeGroupList(FileTypeGroupSet groups);

}  // namespace lumaret
