#include "slideshow/image_folder.h"

#include <algorithm>
#include <string>

namespace lumaret {

namespace {

char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EndsWithIgnoringCase(const std::u16string& text, const std::u16string& suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::size_t offset = text.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (FoldAscii(text[offset + i]) != FoldAscii(suffix[i])) {
            return false;
        }
    }
    return true;
}

bool LessIgnoringCase(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ca = FoldAscii(a[i]);
        const char16_t cb = FoldAscii(b[i]);
        if (ca != cb) {
            return ca < cb;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;  // names that differ only in case keep a fixed order
}

std::u16string Ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

const std::vector<std::u16string>& PictureExtensions() {
    static const std::vector<std::u16string> extensions = {u"jpg", u"jpeg", u"bmp", u"ico", u"emf",
                                                           u"wmf", u"png",  u"gif", u"tif", u"tiff"};
    return extensions;
}

std::u16string PictureFileMask() {
    std::u16string mask;
    for (const auto& extension : PictureExtensions()) {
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
        if (EndsWithIgnoringCase(name, u"." + extension)) {
            return true;
        }
    }
    return false;
}

std::vector<std::u16string> FilterPictureNames(const std::vector<DirEntry>& entries) {
    std::vector<std::u16string> names;
    for (const auto& entry : entries) {
        if (entry.isDirectory || entry.hidden || entry.system || entry.reparsePoint ||
            !MatchesPictureFileMask(entry.name)) {
            continue;
        }
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::u16string WithoutTrailingBackslash(const std::u16string& folder) {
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
    return Ascii(std::to_string(count)) + u" Image(s)";
}

std::u16string FolderStatusText(const std::u16string& folder) {
    return u"Folder: " + folder;
}

std::u16string EmptyFolderWarningText(const std::u16string& folder) {
    return folder + u"\r\nThe specified folder does not contain any supported image file.";
}

}  // namespace lumaret
