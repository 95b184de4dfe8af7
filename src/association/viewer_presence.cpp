/*
 * Builds the path at which the viewer's file is looked for, dropping one trailing backslash so
 * that "C:\" does not give a doubled separator.
 */
#include "association/viewer_presence.h"

namespace lumaret {

std::u16string ViewerDllPathIn(const std::u16string& programFolder) {
    std::u16string folder = programFolder;
    if (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    return folder + u"\\Windows Photo Viewer\\photoviewer.dll";
}

std::u16string ViewerProgramFolder(const std::u16string& programW6432, const std::u16string& programFiles) {
    return programW6432.empty() ? programFiles : programW6432;
}

}  // namespace lumaret
