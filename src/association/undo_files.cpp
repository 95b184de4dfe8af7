/*
 * Names, writes, orders and prunes the undo files of an UndoFolder. OrderOf is the one parser of
 * names: it tells an undo file from other files and yields the stamp and sequence they are sorted
 * by, so it must accept what UndoFileName builds. WriteUndoFile settles the name from the folder's
 * listing before Prepare, then takes the snapshot, writes it and removes the oldest files.
 */
#include "association/undo_files.h"

#include <algorithm>
#include <tuple>

#include "association/file_type_names.h"
#include "association/reg_file.h"
#include "registry/registry.h"

namespace lumaret {

namespace {

constexpr char16_t kPrefix[] = u"lumaret-";
constexpr char16_t kSuffix[] = u".reg";
// "lumaret-" then "20210314-092653".
constexpr std::size_t kStampEnd = 8 + 15;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Where an undo file comes in time: its stamp, then its sequence number.
struct UndoOrder {
    std::u16string stamp;
    int sequence = 1;
    bool operator<(const UndoOrder& other) const {
        // Stamps are digits of fixed width with one hyphen, so comparing them as text puts them in
        // order of time.
        return std::tie(stamp, sequence) < std::tie(other.stamp, other.sequence);
    }
};

// The command and sequence after the stamp: "-restore" or "-restore-2".
std::optional<UndoOrder> OrderOf(const std::u16string& name) {
    const std::size_t prefix = std::char_traits<char16_t>::length(kPrefix);
    const std::size_t suffix = std::char_traits<char16_t>::length(kSuffix);
    // The shortest name let through has 29 characters (23 + 1 + 4, and one more), so the length of
    // the tail below cannot wrap around.
    if (name.size() <= kStampEnd + 1 + suffix || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
        return std::nullopt;
    }
    for (std::size_t i = prefix; i < kStampEnd; ++i) {
        // The stamp's hyphen is at index 16, after eight date digits; the other places up to index
        // 22 must be digits.
        if (i == prefix + 8 ? name[i] != u'-' : !IsDigit(name[i]))
            return std::nullopt;
    }
    const std::u16string tail = name.substr(kStampEnd, name.size() - kStampEnd - suffix);
    if (tail.size() < 2 || tail[0] != u'-')
        return std::nullopt;
    std::size_t i = 1;
    // The command may hold only the letters a to z; a name built from any other command is not
    // recognised as an undo file.
    while (i < tail.size() && tail[i] >= u'a' && tail[i] <= u'z')
        ++i;
    if (i == 1)
        return std::nullopt;
    UndoOrder order{name.substr(prefix, 15), 1};
    if (i == tail.size())
        return order;
    // The rest must be a hyphen and one to three digits, which also keeps the sequence well within
    // an int.
    if (tail[i] != u'-' || i + 1 == tail.size() || tail.size() - i > 4)
        return std::nullopt;
    int sequence = 0;
    for (++i; i < tail.size(); ++i) {
        if (!IsDigit(tail[i]))
            return std::nullopt;
        sequence = sequence * 10 + (tail[i] - u'0');
    }
    // UndoFileName writes no number for the first file, so "-restore-1" is no name of its making.
    if (sequence < 2)
        return std::nullopt;
    order.sequence = sequence;
    return order;
}

std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
    return folder + u"\\" + name;
}

// The program's own undo files of the folder, oldest first.
std::vector<std::u16string> OwnUndoFilesOldestFirst(UndoFolder& folder) {
    std::vector<std::pair<UndoOrder, std::u16string>> files;
    for (const UndoFolderFile& file : folder.List()) {
        if (!file.trusted)
            continue;
        if (const std::optional<UndoOrder> order = OrderOf(file.name))
            files.emplace_back(*order, file.name);
    }
    std::sort(files.begin(), files.end());
    std::vector<std::u16string> names;
    for (const auto& [order, name] : files)
        names.push_back(name);
    return names;
}

}  // namespace

std::u16string UndoFileName(const std::u16string& localTime, const std::u16string& command, int sequence) {
    std::u16string digits;
    for (char16_t c : localTime) {
        if (IsDigit(c))
            digits.push_back(c);
    }
    // Exactly 14 digits are kept, padded with zeros when the time has fewer, so both substr calls
    // stay in range.
    digits.resize(14, u'0');
    std::u16string name = kPrefix + digits.substr(0, 8) + u"-" + digits.substr(8, 6) + u"-" + command;
    if (sequence > 1)
        name += u"-" + FromUtf8(std::to_string(sequence));
    return name + kSuffix;
}

bool IsUndoFileName(const std::u16string& name) {
    return OrderOf(name).has_value();
}

UndoFileWritten WriteUndoFile(RegistryBackend& registry,
                              RegistryView view,
                              UndoFolder& folder,
                              const SnapshotOrigin& origin,
                              const std::u16string& command,
                              const UserHive& hive) {
    UndoFileWritten result;
    const std::u16string path = folder.Path(&result.reason);
    if (path.empty())
        return result;
    // Within one second, each new file takes the next sequence number, so
    // the newest file is always the one written last, whatever its command.
    std::u16string name = UndoFileName(origin.takenAt, command);
    const std::optional<UndoOrder> stamp = OrderOf(name);
    int last = 0;
    for (const UndoFolderFile& file : folder.List()) {
        // Files count here whoever wrote them and in any letter case, since their names are taken
        // too. With "-restore" and "-revert-2" of the same second there, a new restore becomes
        // "-restore-3".
        const std::optional<UndoOrder> order = OrderOf(AsciiLower(file.name));
        if (order && stamp && order->stamp == stamp->stamp)
            last = std::max(last, order->sequence);
    }
    if (last > 0)
        name = UndoFileName(origin.takenAt, command, last + 1);
    result.path = Joined(path, name);
    if (!folder.Prepare(&result.movedAside, &result.reason))
        return result;
    Bytes bytes;
    try {
        bytes = RegFileBytes(SnapshotRegFileText(registry, view, origin, hive));
    } catch (const ERegistryException& error) {
        result.reason = FromUtf8(error.what());
        return result;
    }
    if (!folder.Write(name, bytes, &result.reason))
        return result;
    result.written = true;
    // Pruning waits for a successful write, so a failed one costs no older file.
    const std::vector<std::u16string> own = OwnUndoFilesOldestFirst(folder);
    // Adding to i avoids an unsigned subtraction that would wrap with fewer than 20 files. With 22
    // files, indexes 0 and 1 go. A file that cannot be removed does not change the result.
    for (std::size_t i = 0; i + kUndoFilesKept < own.size(); ++i)
        (void)folder.Remove(own[i]);
    return result;
}

std::vector<std::u16string> UndoFilesNewestFirst(UndoFolder& folder) {
    std::u16string reason;
    const std::u16string path = folder.Path(&reason);
    std::vector<std::u16string> files;
    if (path.empty())
        return files;
    const std::vector<std::u16string> own = OwnUndoFilesOldestFirst(folder);
    for (auto it = own.rbegin(); it != own.rend(); ++it)
        files.push_back(Joined(path, *it));
    return files;
}

std::vector<std::u16string> ForeignUndoFiles(UndoFolder& folder) {
    std::vector<std::u16string> names;
    for (const UndoFolderFile& file : folder.List()) {
        // These are bare names in the order List gives them, not full paths.
        if (!file.trusted && IsUndoFileName(file.name))
            names.push_back(file.name);
    }
    return names;
}

}  // namespace lumaret
