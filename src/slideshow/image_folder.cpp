/*
 * Turns a raw folder listing into the sorted picture names a slide show draws from, and builds the
 * texts shown about that folder. One extension list feeds both the file mask and the name test, so
 * the two accept the same files. The functions keep no state between calls: the caller holds the
 * names and the current picture and passes them back in for each draw.
 */
#include "slideshow/image_folder.h"

#include <algorithm>
#include <string>

#include "base/ascii_case.h"
#include "base/decimal.h"

namespace lumaret {

const std::vector<std::u16string>& PictureExtensions() {
    static const std::vector<std::u16string> extensions = {u"jpg", u"jpeg", u"bmp", u"ico", u"emf",
                                                           u"wmf", u"png",  u"gif", u"tif", u"tiff"};
    return extensions;
}

std::u16string PictureFileMask() {
    std::u16string mask;
    for (const auto& extension : PictureExtensions()) {
        // The separator goes before every pattern but the first, so the mask has no stray
        // semicolon at either end.
        if (!mask.empty()) {
            mask += u';';
        }
        mask += u"*." + extension;
    }
    return mask;
}

bool MatchesPictureFileMask(const std::u16string& name) {
    // "*.ext" needs a dot before the extension; the part before it may be empty.
    for (const auto& extension : PictureExtensions()) {
        // With the dot included, "photo.JPG" matches but "photojpg" and "photo.jpg.txt" do not.
        if (EndsWithIgnoringAsciiCase(name, u"." + extension)) {
            return true;
        }
    }
    return false;
}

std::vector<std::u16string> FilterPictureNames(const std::vector<DirEntry>& entries) {
    std::vector<std::u16string> names;
    for (const auto& entry : entries) {
        // The attributes count as well as the name: a folder called "trip.jpg" is skipped.
        if (entry.isDirectory || entry.hidden || entry.system || entry.reparsePoint ||
            !MatchesPictureFileMask(entry.name)) {
            continue;
        }
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end(), LessIgnoringAsciiCase);
    // std::unique drops only neighbouring equal names, so the sort has to come first. The
    // comparison is exact, so "A.jpg" and "a.jpg" both stay.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::u16string WithoutTrailingBackslash(const std::u16string& folder) {
    // PicturePath puts the backslash back, so "C:\" is kept as "C:" and still gives "C:\a.jpg".
    if (!folder.empty() && folder.back() == u'\\') {
        return folder.substr(0, folder.size() - 1);
    }
    return folder;
}

std::u16string PicturePath(const std::u16string& imageFolder, const std::u16string& name) {
    return imageFolder + u'\\' + name;
}

std::size_t DrawNextIndex(const std::vector<std::u16string>& names,
                          const std::u16string& current,
                          RandomSource& random) {
    const int count = static_cast<int>(names.size());
    std::size_t index = static_cast<std::size_t>(random.Below(count));
    // A single name may repeat, since redrawing it would never end. With more, the loop ends only
    // if some name differs from `current`.
    if (count >= 2) {
        while (names[index] == current) {
            index = static_cast<std::size_t>(random.Below(count));
        }
    }
    return index;
}

std::u16string ShowingStatusText(const std::u16string& currentImage) {
    return u"Showing: " + currentImage;
}

std::u16string NextStatusText(const std::u16string& nextImage) {
    return u"Next: " + nextImage;
}

std::u16string ImageCountStatusText(std::size_t count) {
    return DecimalText(count) + u" Image(s)";
}

std::u16string FolderStatusText(const std::u16string& folder) {
    return u"Folder: " + folder;
}

std::u16string EmptyFolderWarningText(const std::u16string& folder) {
    return folder + u"\r\nThe specified folder does not contain any supported image file.";
}

}  // namespace lumaret
