// The rules for what an opened picture file or folder may be, over any facts the system may report: a file or folder
// is read only when it is of the kind wanted, on disk, no reparse point, and on a local fixed or removable drive whose
// root its final path names; and which names a listing gives may be opened inside its folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "picture/picture_open_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumaret;
    FuzzedDataProvider in(data, size);
    OpenedFileFacts facts;
    facts.reparsePoint = in.ConsumeBool();
    facts.directory = in.ConsumeBool();
    facts.object = static_cast<OpenedObjectKind>(in.ConsumeIntegralInRange(0, 3));
    facts.volume = static_cast<VolumeKind>(in.ConsumeIntegralInRange(0, 6));
    const OpenedKind wanted = in.ConsumeBool() ? OpenedKind::kFolder : OpenedKind::kFile;
    // Mostly the system's own forms, with any text after them.
    static const char16_t* const kStarts[] = {u"\\\\?\\C:\\", u"\\\\?\\UNC\\", u"\\\\?\\", u"\\\\", u""};
    facts.finalPath = kStarts[in.ConsumeIntegralInRange(0, 4)];
    while (in.remaining_bytes() >= 2)
        facts.finalPath += static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>());

    const std::u16string root = FinalPathDriveRoot(facts.finalPath);
    if (!root.empty()) {
        FUZZ_CHECK(root.size() == 3 && root[1] == u':' && root[2] == u'\\');
        FUZZ_CHECK((root[0] >= u'A' && root[0] <= u'Z') || (root[0] >= u'a' && root[0] <= u'z'));
        FUZZ_CHECK(facts.finalPath.compare(0, 7, u"\\\\?\\" + root) == 0);
    }
    if (MayReadOpened(facts, wanted)) {
        FUZZ_CHECK(!facts.reparsePoint && facts.object == OpenedObjectKind::kDisk);
        FUZZ_CHECK(facts.directory == (wanted == OpenedKind::kFolder));
        FUZZ_CHECK(facts.volume == VolumeKind::kFixed || facts.volume == VolumeKind::kRemovable);
        FUZZ_CHECK(!root.empty() && facts.finalPath.compare(0, 8, u"\\\\?\\UNC\\") != 0);
    }
    // The same text as a name the listing of a folder gave: an entry it lets
    // through is one component of that folder, never a way out of it.
    const std::u16string& name = facts.finalPath;
    if (IsEntryName(name)) {
        FUZZ_CHECK(!name.empty() && name.size() <= 255 && name != u"." && name != u"..");
        FUZZ_CHECK(name.find_first_of(u"\\/:") == std::u16string::npos);
        for (const char16_t c : name)
            FUZZ_CHECK(c >= 0x20);
    }
    return 0;
}
