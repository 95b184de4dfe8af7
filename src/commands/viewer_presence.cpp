/*
 * Builds the path where the viewer's file is expected and reads from the registry the program
 * folder that path starts from. The two steps are separate, so a caller can supply another folder
 * when the registry gives none.
 */
#include "commands/viewer_presence.h"

#include "registry/registry.h"

namespace lumaret {

namespace {

constexpr char16_t kCurrentVersionKey[] = u"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// "X:\..." with X a letter: a folder that means the same whatever the
// process's current drive and folder are.
bool IsAbsoluteOnDrive(const std::u16string& path) {
    if (path.size() < 3 || path[1] != u':' || path[2] != u'\\')
        return false;
    const char16_t drive = path[0];
    return (drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z');
}

}  // namespace

std::u16string ViewerDllPathIn(const std::u16string& programFolder) {
    std::u16string folder = programFolder;
    if (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    return folder + u"\\Windows Photo Viewer\\photoviewer.dll";
}

std::u16string RecordedProgramFolder(RegistryBackend& backend) {
    for (const char16_t* name : {u"ProgramW6432Dir", u"ProgramFilesDir"}) {
        const std::u16string folder = ReadValueOrDefault(backend, RootKey::LocalMachine, kCurrentVersionKey, name, {},
                                                         kKeyRead | kKeyWow64_64Key);
        // A value that cannot be read comes back empty, fails this test and lets the next name be
        // tried.
        if (IsAbsoluteOnDrive(folder))
            return folder;
    }
    return {};
}

}  // namespace lumaret
