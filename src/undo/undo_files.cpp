#include "undo/undo_files.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "base/ascii_case.h"
#include "base/decimal.h"
#include "base/utf.h"
#include "regfile/reg_file.h"
#include "registry/registry.h"

namespace lumaret {

namespace {

constexpr char16_t kPrefix[] = u"lumaret-";
constexpr char16_t kSuffix[] = u".reg";
// "lumaret-" then "20210314-092653".
constexpr std::size_t kStampEnd = 8 + 15;

// Where an undo file comes in time: its stamp, then its sequence number.
struct UndoOrder {
    std::u16string stamp;
    int sequence = 1;
    bool operator<(const UndoOrder& other) const {
        return std::tie(stamp, sequence) < std::tie(other.stamp, other.sequence);
    }
};

// The command and sequence after the stamp: "-restore" or "-restore-2".
std::optional<UndoOrder> OrderOf(const std::u16string& name) {
    const std::size_t prefix = std::char_traits<char16_t>::length(kPrefix);
    const std::size_t suffix = std::char_traits<char16_t>::length(kSuffix);
    if (name.size() <= kStampEnd + 1 + suffix || name.compare(0, prefix, kPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
        return std::nullopt;
    }
    for (std::size_t i = prefix; i < kStampEnd; ++i) {
        if (i == prefix + 8 ? name[i] != u'-' : !IsAsciiDigit(name[i]))
            return std::nullopt;
    }
    const std::u16string tail = name.substr(kStampEnd, name.size() - kStampEnd - suffix);
    if (tail.size() < 2 || tail[0] != u'-')
        return std::nullopt;
    std::size_t i = 1;
    while (i < tail.size() && tail[i] >= u'a' && tail[i] <= u'z')
        ++i;
    if (i == 1)
        return std::nullopt;
    UndoOrder order{name.substr(prefix, 15), 1};
    if (i == tail.size())
        return order;
    if (tail[i] != u'-' || i + 1 == tail.size() || tail.size() - i > 4)
        return std::nullopt;
    const std::optional<std::uint64_t> sequence = ParseDecimal(tail.substr(i + 1), 999);
    if (!sequence || *sequence < 2)
        return std::nullopt;
    order.sequence = static_cast<int>(*sequence);
    return order;
}

std::u16string Joined(const std::u16string& folder, const std::u16string& name) {
    return folder + u"\\" + name;
}

// The comment line that numbers an undo file: each file the program writes
// takes one more than the highest number it finds, so the numbers, not the
// clock, tell which file is the newest.
constexpr char16_t kSequenceComment[] = u"; Lumaret undo file number ";
constexpr char16_t kSequenceCommentEnd[] = u" (the highest number is the newest undo file).";
// Numbers of up to 18 digits, so that one more never overflows.
constexpr std::size_t kMaxSequenceDigits = 18;
// The comment lines are at the top: the reader looks no further.
constexpr std::size_t kMaxHeaderLines = 16;
constexpr std::size_t kMaxCommentLength = 128;

std::optional<std::uint64_t> NumberOf(const std::u16string& digits) {
    if (digits.size() > kMaxSequenceDigits)
        return std::nullopt;
    return ParseDecimal(digits, UINT64_MAX);
}

// The number in the numbering comment of an undo file's bytes (UTF-16LE with
// its byte-order mark); nullopt for a file without one, as files of earlier
// versions are.
std::optional<std::uint64_t> SequenceOf(const Bytes& bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
        return std::nullopt;
    std::u16string line;
    std::size_t lines = 0;
    for (std::size_t i = 2; i + 1 < bytes.size() && lines < kMaxHeaderLines; i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit != u'\n') {
            // A longer line is not the numbering comment: only its start is kept.
            if (unit != u'\r' && line.size() < kMaxCommentLength)
                line.push_back(unit);
            continue;
        }
        ++lines;
        const std::size_t prefix = std::char_traits<char16_t>::length(kSequenceComment);
        const std::size_t suffix = std::char_traits<char16_t>::length(kSequenceCommentEnd);
        if (line.size() > prefix + suffix && line.compare(0, prefix, kSequenceComment) == 0 &&
            line.compare(line.size() - suffix, suffix, kSequenceCommentEnd) == 0) {
            return NumberOf(line.substr(prefix, line.size() - prefix - suffix));
        }
        line.clear();
    }
    return std::nullopt;
}

// One of the program's own undo files, with where it comes in time: a
// numbered file after every file without a number, numbered ones by their
// number, the others by their names' stamps.
struct OwnUndoFile {
    std::optional<std::uint64_t> sequence;
    UndoOrder order;
    std::u16string name;

    bool operator<(const OwnUndoFile& other) const {
        return std::tie(sequence, order) < std::tie(other.sequence, other.order);
    }
};

// The program's own undo files of the folder, oldest first. A file is read
// for its number; one that cannot be read counts as a file without one.
std::vector<OwnUndoFile> OwnUndoFilesOldestFirst(UndoFolder& folder) {
    std::u16string reason;
    const std::u16string path = folder.Path(&reason);
    std::vector<OwnUndoFile> files;
    if (path.empty())
        return files;
    for (const UndoFolderFile& file : folder.List()) {
        if (!file.trusted)
            continue;
        const std::optional<UndoOrder> order = OrderOf(file.name);
        if (!order)
            continue;
        Bytes bytes;
        std::optional<std::uint64_t> sequence;
        if (folder.ReadTrusted(Joined(path, file.name), &bytes, &reason))
            sequence = SequenceOf(bytes);
        files.push_back({sequence, *order, file.name});
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The record that the command of undo file number N finished its registry
// work: a file "lumaret-finished-N.reg" of the program beside the undo files
// (the folder lists its .reg files), a .reg file that changes nothing when
// imported. Only the highest is kept.
constexpr char16_t kFinishedPrefix[] = u"lumaret-finished-";
constexpr char16_t kFinishedSuffix[] = u".reg";

std::optional<std::uint64_t> FinishedNumberOf(const std::u16string& name) {
    const std::size_t prefix = std::char_traits<char16_t>::length(kFinishedPrefix);
    const std::size_t suffix = std::char_traits<char16_t>::length(kFinishedSuffix);
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kFinishedPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kFinishedSuffix) != 0) {
        return std::nullopt;
    }
    const std::u16string digits = name.substr(prefix, name.size() - prefix - suffix);
    // One spelling per number: no leading zero.
    if (digits.size() > 1 && digits[0] == u'0')
        return std::nullopt;
    return NumberOf(digits);
}

std::u16string FinishedRecordName(std::uint64_t sequence) {
    return kFinishedPrefix + DecimalText(sequence) + kFinishedSuffix;
}

// The highest number of the program's own records of finished commands.
std::optional<std::uint64_t> LastFinished(const std::vector<UndoFolderFile>& listed) {
    std::optional<std::uint64_t> last;
    for (const UndoFolderFile& file : listed) {
        const std::optional<std::uint64_t> number = file.trusted ? FinishedNumberOf(file.name) : std::nullopt;
        if (number && (!last || *number > *last))
            last = number;
    }
    return last;
}

}  // namespace

std::u16string UndoFileName(const std::u16string& localTime, const std::u16string& command, int sequence) {
    std::u16string digits;
    for (char16_t c : localTime) {
        if (IsAsciiDigit(c))
            digits.push_back(c);
    }
    digits.resize(14, u'0');
    std::u16string name = kPrefix + digits.substr(0, 8) + u"-" + digits.substr(8, 6) + u"-" + command;
    if (sequence > 1)
        name += u"-" + DecimalText(sequence);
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
                              const UserHive& hive,
                              const std::vector<RegFileSection>& alsoWritten,
                              Registration registration) {
    UndoFileWritten result;
    const std::u16string path = folder.Path(&result.reason);
    if (path.empty())
        return result;
    // Within one second, each new file takes the next sequence number, so
    // that no two names are the same; a clock that went back can give a name
    // that sorts before older files, which the number inside sets right.
    std::u16string name = UndoFileName(origin.takenAt, command);
    const std::optional<UndoOrder> stamp = OrderOf(name);
    int last = 0;
    const std::vector<UndoFolderFile> listed = folder.List();
    for (const UndoFolderFile& file : listed) {
        const std::optional<UndoOrder> order = OrderOf(AsciiLower(file.name));
        if (order && stamp && order->stamp == stamp->stamp)
            last = std::max(last, order->sequence);
    }
    if (last > 0)
        name = UndoFileName(origin.takenAt, command, last + 1);
    result.path = Joined(path, name);
    if (!folder.Prepare(&result.movedAside, &result.reason))
        return result;
    // The new file's number is one more than any the folder knows, the
    // records of finished commands included.
    const std::vector<OwnUndoFile> own = OwnUndoFilesOldestFirst(folder);
    std::uint64_t highest = LastFinished(listed).value_or(0);
    for (const OwnUndoFile& file : own)
        highest = std::max(highest, file.sequence.value_or(0));
    result.sequence = highest + 1;
    SnapshotOrigin numbered = origin;
    numbered.comments.push_back(kSequenceComment + DecimalText(result.sequence) + kSequenceCommentEnd);
    Bytes bytes;
    try {
        bytes = RegFileBytes(SnapshotRegFileText(registry, view, numbered, hive, alsoWritten, registration));
    } catch (const ERegistryException& error) {
        result.reason = FromUtf8(error.what());
        return result;
    }
    if (!folder.Write(name, bytes, &result.reason))
        return result;
    result.written = true;
    // The file just written stays whatever the others say of themselves; of
    // the others, read before it was written, the newest beside it stay.
    for (std::size_t i = 0; i + kUndoFilesKept < own.size() + 1; ++i)
        (void)folder.Remove(own[i].name);
    return result;
}

std::vector<std::u16string> UndoFilesNewestFirst(UndoFolder& folder) {
    std::u16string reason;
    const std::u16string path = folder.Path(&reason);
    std::vector<std::u16string> files;
    if (path.empty())
        return files;
    const std::vector<OwnUndoFile> own = OwnUndoFilesOldestFirst(folder);
    for (auto it = own.rbegin(); it != own.rend(); ++it)
        files.push_back(Joined(path, it->name));
    return files;
}

void RecordFinishedCommand(UndoFolder& folder, std::uint64_t sequence) {
    std::u16string reason;
    const std::u16string name = FinishedRecordName(sequence);
    const std::u16string numberText = DecimalText(sequence);
    const Bytes record = RegFileBytes(
        RegFileText({u"; The command of Lumaret's undo file number " + numberText + u" finished its registry work."},
                    RegFileLines()));
    if (!folder.Write(name, record, &reason))
        return;
    for (const UndoFolderFile& file : folder.List()) {
        const std::optional<std::uint64_t> number = file.trusted ? FinishedNumberOf(file.name) : std::nullopt;
        if (number && *number < sequence)
            (void)folder.Remove(file.name);
    }
}

std::optional<std::u16string> UnfinishedUndoFile(UndoFolder& folder) {
    std::u16string reason;
    const std::u16string path = folder.Path(&reason);
    if (path.empty())
        return std::nullopt;
    const std::vector<OwnUndoFile> own = OwnUndoFilesOldestFirst(folder);
    if (own.empty() || !own.back().sequence)
        return std::nullopt;
    const std::optional<std::uint64_t> finished = LastFinished(folder.List());
    if (finished && *finished >= *own.back().sequence)
        return std::nullopt;
    return Joined(path, own.back().name);
}

std::vector<std::u16string> ForeignUndoFiles(UndoFolder& folder) {
    std::vector<std::u16string> names;
    for (const UndoFolderFile& file : folder.List()) {
        if (!file.trusted && IsUndoFileName(file.name))
            names.push_back(file.name);
    }
    return names;
}

namespace {

// The parts of a full path from a drive letter, "." and ".." resolved;
// nullopt for any other path, or a part Windows would read as something
// else than its name.
std::optional<std::vector<std::u16string>> FullPathParts(const std::u16string& path) {
    std::vector<std::u16string> parts;
    std::u16string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        const char16_t c = i < path.size() ? path[i] : u'\\';
        if (c != u'\\' && c != u'/') {
            part.push_back(c);
            continue;
        }
        if (parts.empty()) {
            // The drive: one letter and a colon, then a separator.
            if (part.size() != 2 || part[1] != u':' ||
                !((part[0] >= u'A' && part[0] <= u'Z') || (part[0] >= u'a' && part[0] <= u'z')))
                return std::nullopt;
            parts.push_back(AsciiLower(part));
        } else if (part == u"..") {
            if (parts.size() > 1)
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            if (part.back() == u'.' || part.back() == u' ')
                return std::nullopt;
            for (char16_t unit : part) {
                if (unit < 0x20 || std::u16string_view(u":*?\"<>|").find(unit) != std::u16string_view::npos)
                    return std::nullopt;
            }
            parts.push_back(part);
        }
        part.clear();
    }
    return parts;
}

}  // namespace

std::optional<std::u16string> PathInUndoFolder(const std::u16string& folder, const std::u16string& path) {
    const std::optional<std::vector<std::u16string>> folderParts = FullPathParts(folder);
    const std::optional<std::vector<std::u16string>> pathParts = FullPathParts(path);
    if (!folderParts || !pathParts || pathParts->size() != folderParts->size() + 1)
        return std::nullopt;
    for (std::size_t i = 0; i < folderParts->size(); ++i) {
        if (AsciiLower((*pathParts)[i]) != AsciiLower((*folderParts)[i]))
            return std::nullopt;
    }
    return Joined(folder, pathParts->back());
}

}  // namespace lumaret
