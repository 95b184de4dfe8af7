/*
 * Turns paths, access masks and typed values into calls on a RegistryBackend, around one current
 * key. Opens by path go through OpenWithMask, which replaces the current key only once the new one
 * is open; value calls and listings use ActiveKey, which falls back to the root. Removal goes down
 * the tree by RemoveKeyBelow and RemoveChildren calling each other. Failed fills lastFailure_ with
 * the backend's last error code, so it has to run before another backend call is made.
 */
#include "registry/registry.h"

#include <string>
#include <utility>

#include "base/decimal.h"
#include "base/utf.h"

namespace lumaret {

namespace {

constexpr char16_t kSeparator = u'\\';

// Access masks tried in turn by a read-only open, for keys that grant less
// than KEY_READ.
constexpr AccessMask kReadMasks[] = {
    kKeyRead,
    kStandardRightsRead | kKeyQueryValue | kKeyEnumerateSubKeys,
    kKeyQueryValue,
};

bool StartsFromRoot(const RegText& path) {
    return !path.empty() && path.front() == kSeparator;
}

RegText WithoutRootMark(const RegText& path) {
    return StartsFromRoot(path) ? path.substr(1) : path;
}

// The keys of a user's hive belong to that user, who can make any of them a
// link to a key of the machine; they are opened without following links.
bool IsUserHive(RootKey root) {
    return root == RootKey::CurrentUser || root == RootKey::Users;
}

// An empty side adds no separator, so joining with the root's empty path gives no leading
// backslash and opening the current key itself gives no trailing one.
RegText JoinPath(const RegText& base, const RegText& relative) {
    if (base.empty())
        return relative;
    if (relative.empty())
        return base;
    return base + kSeparator + relative;
}

std::string Message(const char* prefix, const RegText& name) {
    return prefix + ToUtf8(name) + "'";
}

[[noreturn]] void ThrowGet(const RegText& name) {
    throw ERegistryException(Message("Failed to get data for '", name));
}

[[noreturn]] void ThrowType(const RegText& name) {
    throw ERegistryException(Message("Invalid data type for '", name));
}

// A REG_SZ or REG_EXPAND_SZ as text; any other type is the reader's type
// error.
RegText DecodeText(const RegValue& value, const RegText& name) {
    std::optional<RegText> text = TextOf(value);
    if (!text)
        ThrowType(name);
    return std::move(*text);
}

// A REG_DWORD as a signed 32-bit number. Data longer than four bytes does not
// fit the reader's buffer, which fails before the type is looked at.
std::int32_t DecodeDword(const RegValue& value, const RegText& name) {
    if (value.data.size() > 4)
        ThrowGet(name);
    if (value.type != ValueType::Dword)
        ThrowType(name);
    // The lowest byte comes first, and missing high bytes count as zero: the single byte 2A gives
    // 42, and no data gives 0.
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < value.data.size(); ++i)
        number |= static_cast<std::uint32_t>(value.data[i]) << (8 * i);
    // The top bit becomes the sign: FF FF FF FF gives -1.
    return static_cast<std::int32_t>(number);
}

}  // namespace

// UTF-16LE text and one zero code unit, as the registry holds a REG_SZ.
std::optional<RegText> TextOf(const RegValue& value) {
    if (value.type != ValueType::Sz && value.type != ValueType::ExpandSz)
        return std::nullopt;
    RegText text;
    text.reserve(value.data.size() / 2);
    // The test on i + 1 leaves out an odd last byte, which is half a code unit.
    for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
        text.push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
    // Data may end in no zero, one or several. Only those at the end go; a zero inside the text
    // stays.
    while (!text.empty() && text.back() == 0)
        text.pop_back();
    return text;
}

// The low byte of each unit comes first: "A" becomes 41 00 00 00, the last two being the
// terminator. Empty text still gives two zero bytes.
Bytes TextValueBytes(const RegText& text) {
    Bytes bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// runtime_error takes its message only when it is constructed, so a lambda joins the lines inside
// the initializer. CRLF goes between lines, not after the last.
ERegistryException::ERegistryException(const std::vector<RegistryFailure>& failures)
    : std::runtime_error([&failures] {
          std::string message;
          for (const std::u16string& line : RegistryFailureLines(failures))
              message += (message.empty() ? "" : "\r\n") + ToUtf8(line);
          return message;
      }()) {}

// Opens nothing: until a key is opened, the value calls work on the root itself.
Registry::Registry(RegistryBackend& backend, RootKey root, AccessMask access)
    : backend_(backend), root_(root), access_(access) {}

Registry::~Registry() {
    CloseRegistryKey();
}

// Handle 0 means that no key is open. The root's handle is never stored in current_, so
// CloseRegistryKey does not close it.
KeyHandle Registry::ActiveKey() const {
    return current_ != 0 ? current_ : RootHandle(root_);
}

KeyHandle Registry::BaseFor(bool fromRoot) const {
    return fromRoot ? RootHandle(root_) : ActiveKey();
}

// The path from the root, for currentPath_ and for failures. With Software\A current, B gives
// Software\A\B while \B gives B.
RegText Registry::PathOf(const RegText& path) const {
    const RegText relative = WithoutRootMark(path);
    return (StartsFromRoot(path) || current_ == 0) ? relative : JoinPath(currentPath_, relative);
}

// Overwrites every field, so nothing of an older failure is left mixed in. The status is handed
// back for callers to return in the same statement.
RegStatus Registry::Failed(RegistryAction action, RegStatus status, RegText key, std::optional<RegText> value) {
    lastFailure_.action = action;
    lastFailure_.status = status;
    lastFailure_.root = root_;
    lastFailure_.key = std::move(key);
    lastFailure_.value = std::move(value);
    lastFailure_.code = backend_.LastErrorCode();
    lastFailure_.reason = backend_.ErrorText(lastFailure_.code);
    return status;
}

// Opens and removals both pass through here, so the rule on links is kept in this one place.
RegStatus Registry::OpenBelow(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out) {
    return IsUserHive(root_) ? backend_.OpenKeyNoLinks(parent, path, mask, create, out)
                             : backend_.OpenKey(parent, path, mask, create, out);
}

RegStatus Registry::OpenWithMask(const RegText& path, AccessMask mask, bool create) {
    const bool fromRoot = StartsFromRoot(path);
    const RegText relative = WithoutRootMark(path);
    // An empty path names the base key itself, which leaves nothing to create; a failure is then
    // reported as OpenKey.
    const bool creates = create && !relative.empty();
    KeyHandle opened = 0;
    // The whole path goes to the backend in one call.
    const RegStatus status = OpenBelow(BaseFor(fromRoot), relative, mask, creates, &opened);
    if (status != RegStatus::Ok)
        return Failed(creates ? RegistryAction::CreateKey : RegistryAction::OpenKey, status, PathOf(path), {});
    // Must come before CloseRegistryKey, which clears the currentPath_ that a relative path is
    // joined to. The old handle too is closed only now, because it was the parent for the open.
    RegText newPath = PathOf(path);
    CloseRegistryKey();
    current_ = opened;
    currentPath_ = std::move(newPath);
    return RegStatus::Ok;
}

bool Registry::OpenRegistryKey(const RegText& path, CreateMode create) {
    return OpenWithMask(path, access_, create == CreateMode::CreateMissing) == RegStatus::Ok;
}

bool Registry::OpenRegistryKeyForReading(const RegText& path) {
    return OpenForReading(path) == RegStatus::Ok;
}

RegStatus Registry::OpenForReading(const RegText& path) {
    // The view bits are carried into every try, so a read sees the same registry view as the
    // object's other calls.
    const AccessMask view = access_ & kKeyWow64Res;
    RegStatus status = RegStatus::Failed;
    for (AccessMask mask : kReadMasks) {
        status = OpenWithMask(path, mask | view, false);
        // Only a refusal is worth a retry with fewer rights.
        if (status != RegStatus::AccessDenied)
            return status;
    }
    // Reached only when each mask was refused; LastFailure then tells of the last try. A success
    // after a refusal does not clear LastFailure, so it has meaning only after a call that failed.
    return status;
}

// Can be called with no key open, and again after a close, since current_ goes back to 0. The
// destructor relies on this.
void Registry::CloseRegistryKey() {
    if (current_ != 0)
        backend_.CloseKey(current_);
    current_ = 0;
    currentPath_.clear();
}

void Registry::WriteValue(const RegText& name, ValueType type, const Bytes& data) {
    const RegStatus status = backend_.SetValue(ActiveKey(), name, type, data);
    if (status != RegStatus::Ok) {
        // The exception's text is made from lastFailure_, so the failure has to be recorded before
        // the throw.
        Failed(RegistryAction::SetValue, status, currentPath_, name);
        throw ERegistryException(ToUtf8(DescribeRegistryFailure(lastFailure_)));
    }
}

void Registry::WriteTextValue(const RegText& name, const RegText& text) {
    WriteValue(name, ValueType::Sz, TextValueBytes(text));
}

void Registry::WriteDwordValue(const RegText& name, std::int32_t value) {
    // Unsigned, so that the shifts below work on plain bits: -2 is stored as FE FF FF FF.
    const auto number = static_cast<std::uint32_t>(value);
    WriteValue(name, ValueType::Dword,
               Bytes{static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                     static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)});
}

void Registry::WriteBinaryValue(const RegText& name, const std::uint8_t* data, std::size_t count) {
    // With a count of 0 `data` is not touched, so it may be null.
    WriteValue(name, ValueType::Binary, count == 0 ? Bytes{} : Bytes(data, data + count));
}

void Registry::WriteRawValue(const RegText& name, const RegValue& value) {
    WriteValue(name, value.type, value.data);
}

RegStatus Registry::QueryRawValue(const RegText& name, RegValue* out) {
    RegValue value;
    const RegStatus status = backend_.QueryValue(ActiveKey(), name, &value);
    if (status != RegStatus::Ok)
        return Failed(RegistryAction::ReadValue, status, currentPath_, name);
    *out = std::move(value);
    return status;
}

RegText Registry::ReadTextValue(const RegText& name) {
    RegValue value;
    const RegStatus status = backend_.QueryValue(ActiveKey(), name, &value);
    if (status == RegStatus::NotFound)
        return RegText();
    if (status != RegStatus::Ok)
        ThrowGet(name);
    return DecodeText(value, name);
}

std::int32_t Registry::ReadDwordValue(const RegText& name) {
    RegValue value;
    if (backend_.QueryValue(ActiveKey(), name, &value) != RegStatus::Ok)
        ThrowGet(name);
    return DecodeDword(value, name);
}

// Goes through QueryRawValue, so a value that is merely missing also overwrites LastFailure.
bool Registry::HasValue(const RegText& name) {
    RegValue ignored;
    return QueryRawValue(name, &ignored) == RegStatus::Ok;
}

bool Registry::RemoveValue(const RegText& name) {
    const RegStatus status = backend_.DeleteValue(ActiveKey(), name);
    if (status != RegStatus::Ok)
        Failed(RegistryAction::DeleteValue, status, currentPath_, name);
    return status == RegStatus::Ok;
}

// The names are all read before the first removal. Results are dropped here because RemoveKeyBelow
// answers with the deletion of the key itself.
void Registry::RemoveChildren(KeyHandle key) {
    std::vector<RegText> children;
    if (backend_.ListSubkeys(key, &children) != RegStatus::Ok)
        return;
    // Last index first, so removals do not shift the names still to come.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (void)RemoveKeyBelow(key, *it);
}

RegStatus Registry::RemoveKeyBelow(KeyHandle parent, const RegText& relative) {
    KeyHandle key = 0;
    const RegStatus opened = OpenBelow(parent, relative, access_, false, &key);
    if (opened == RegStatus::Ok) {
        // The children go first, and the key's own handle is closed before the key is deleted by
        // name through its parent.
        RemoveChildren(key);
        backend_.CloseKey(key);
    } else if (backend_.LastErrorCode() == kErrorRegistryLink) {
        // Removing a link by name would remove the key it leads to.
        return opened;
    }
    // Also reached when the open failed for a reason other than a link; the backend's answer to
    // the deletion is then the result. Only the view bits are passed, so the key is deleted in the
    // view it was opened in.
    return backend_.DeleteKey(parent, relative, access_ & kKeyWow64Res);
}

// The early false for an empty path records nothing, so LastFailure then still holds whatever came
// before.
bool Registry::RemoveKey(const RegText& path) {
    const RegText relative = WithoutRootMark(path);
    // An empty path would name the current key (or the root) itself; removing
    // it would leave the object on a key that no longer exists.
    if (relative.empty())
        return false;
    const RegStatus status = RemoveKeyBelow(BaseFor(StartsFromRoot(path)), relative);
    // Failures further down are not recorded one by one: LastFailure names the key that was asked
    // for, even when a subkey was what could not be removed.
    if (status != RegStatus::Ok)
        Failed(RegistryAction::DeleteKey, status, PathOf(path), {});
    return status == RegStatus::Ok;
}

bool Registry::HasChildKeys() {
    std::vector<RegText> children;
    // A listing that fails counts as no subkeys here; the ListSubkeyNames that returns a status
    // tells the two apart.
    return backend_.ListSubkeys(ActiveKey(), &children) == RegStatus::Ok && !children.empty();
}

std::vector<RegText> Registry::ListSubkeyNames() {
    std::vector<RegText> names;
    // Drops whatever a failed listing may have put in, so a caller never gets part of the names.
    if (backend_.ListSubkeys(ActiveKey(), &names) != RegStatus::Ok)
        names.clear();
    return names;
}

std::vector<RegText> Registry::ListValueNames() {
    std::vector<RegText> names;
    if (backend_.ListValues(ActiveKey(), &names) != RegStatus::Ok)
        names.clear();
    return names;
}

RegStatus Registry::ListSubkeyNames(std::vector<RegText>* names) {
    std::vector<RegText> listed;
    const RegStatus status = backend_.ListSubkeys(ActiveKey(), &listed);
    if (status == RegStatus::Ok)
        *names = std::move(listed);
    return status;
}

RegStatus Registry::ListValueNames(std::vector<RegText>* names) {
    std::vector<RegText> listed;
    const RegStatus status = backend_.ListValues(ActiveKey(), &listed);
    if (status == RegStatus::Ok)
        *names = std::move(listed);
    return status;
}

RegText ReadValueOrDefault(RegistryBackend& backend,
                           RootKey root,
                           const RegText& path,
                           const RegText& valueName,
                           const RegText& fallback,
                           AccessMask access) {
    // The Registry object lives inside the try block, so its key is closed on every way out, and
    // an exception from the open, the query or the conversion ends in the fallback.
    try {
        Registry registry(backend, root, access);
        if (!registry.OpenRegistryKeyForReading(path))
            return fallback;
        RegValue value;
        if (registry.QueryRawValue(valueName, &value) != RegStatus::Ok)
            return fallback;
        return TextOrDigits(value, fallback);
    } catch (...) {
        return fallback;
    }
}

RegText TextOrDigits(const RegValue& value, const RegText& fallback) {
    if (std::optional<RegText> text = TextOf(value))
        return std::move(*text);
    // The size test keeps DecodeDword from throwing on longer data. With the type tested as well,
    // neither of its errors can arise, so the empty name is never shown.
    if (value.type == ValueType::Dword && value.data.size() <= 4)
        return DecimalText(DecodeDword(value, RegText()));
    return fallback;
}

}  // namespace lumaret
