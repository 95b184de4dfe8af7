// The picture folder of the banner: which files count as pictures, how a
// folder listing is filtered, how the next picture is drawn, and the texts
// the banner shows about its folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "slideshow/random_source.h"

namespace lumaret {

// One entry of a folder listing, as the platform reports it.
struct DirEntry {
    std::u16string name;  // name and extension, no folder
    bool isDirectory = false;
    bool hidden = false;
    bool system = false;
    bool reparsePoint = false;  // a link or any other reparse point: never a picture of the banner
};

// The extensions the picture loader reads, the ones every loader of the
// program has always read first, then the formats the imaging codecs add.
const std::vector<std::u16string>& PictureExtensions();

// "*.jpg;*.jpeg;..." in the order of PictureExtensions().
std::u16string PictureFileMask();

// True when `name` matches one pattern of the mask (case-insensitive).
bool MatchesPictureFileMask(const std::u16string& name);

// The picture names of a listing: no folders, no hidden or system files, no
// links, only names matching the mask, each once, sorted by name.
std::vector<std::u16string> FilterPictureNames(const std::vector<DirEntry>& entries);

// The folder as ImageFolder keeps it: one trailing backslash removed.
std::u16string WithoutTrailingBackslash(const std::u16string& folder);

// ImageFolder, a backslash and the name.
std::u16string PicturePath(const std::u16string& imageFolder, const std::u16string& name);

// Draws the index of the next picture: RandomBelow(count); with two or more
// names, drawn again while the name equals `current`. `names` must not be empty.
std::size_t DrawNextIndex(const std::vector<std::u16string>& names,
                          const std::u16string& current,
                          RandomSource& random);

// Texts of the status panels and of the empty-folder warning.
std::u16string ShowingStatusText(const std::u16string& currentImage);
std::u16string NextStatusText(const std::u16string& nextImage);
std::u16string ImageCountStatusText(std::size_t count);
std::u16string FolderStatusText(const std::u16string& folder);
std::u16string EmptyFolderWarningText(const std::u16string& folder);

constexpr char16_t kWarningCaption[] = u"Warning";
constexpr char16_t kFolderChooserInstruction[] = u"Select folder of images for slide show:";

}  // namespace lumaret
