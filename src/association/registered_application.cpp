#include "association/registered_application.h"

#include <optional>

#include "association/catalogue.h"
#include "base/ascii_case.h"
#include "registry/registry.h"

namespace lumaret {

const char16_t* const kRegisteredApplicationsKey = u"\\SOFTWARE\\RegisteredApplications";
const char16_t* const kRegisteredApplicationName = u"Windows Photo Viewer";
const char16_t* const kRegistrationRecordValue = u"RegisteredApplication";

namespace {

// The data the restore writes: the capabilities key from the root of the
// place, without the leading backslash, as Windows writes it.
RegText CapabilitiesPath() {
    return RegText(kCapabilitiesKey).substr(1);
}

RegText RecordKey(const RegistrationPlace& place) {
    return place.Key(kPreviousClassValuesKey);
}

[[noreturn]] void Throw(const Registry& reg) {
    throw ERegistryException(std::vector<RegistryFailure>{reg.LastFailure()});
}

void OpenOrCreate(Registry& reg, const RegText& key) {
    if (!reg.OpenRegistryKey(key, CreateMode::CreateMissing))
        Throw(reg);
}

// The restore's record is its own only in the one form it writes.
bool IsTheRestoresRecord(const RegValue& record) {
    const std::optional<RegText> text = TextOf(record);
    return record.type == ValueType::Sz && text && *text == kRegisteredApplicationName;
}

}  // namespace

RegistrationPlace MachineRegistration() {
    return RegistrationBaseOf(Registration::Machine, UserHive());
}

RegistrationPlace UserRegistration(const UserHive& hive) {
    return RegistrationBaseOf(Registration::PerUser, hive);
}

RegistrationScope ScopeOf(const RegistrationPlace& place) {
    return place.root == RootKey::LocalMachine ? RegistrationScope::Machine : RegistrationScope::User;
}

// Windows opens the data as a key path below the root of the place: a path
// that starts with a backslash is no such path, and one trailing backslash
// ends the last name without adding one. Names compare without regard to
// letter case; only ASCII letters are folded, so a value that Windows might
// read as another key is never taken for the viewer's.
bool NamesViewerCapabilities(const RegValue& value) {
    std::optional<RegText> text = TextOf(value);
    if (!text || text->empty() || text->front() == u'\\')
        return false;
    if (text->back() == u'\\')
        text->pop_back();
    return AsciiLower(*text) == AsciiLower(CapabilitiesPath());
}

RegisteredApplication FindRegisteredApplication(RegistryBackend& backend,
                                                RegistryView view,
                                                const RegistrationPlace& place) {
    RegisteredApplication found;
    Registry reg(backend, place.root, ReadAccessOf(view));
    const RegStatus opened = reg.OpenForReading(place.Key(kRegisteredApplicationsKey));
    std::vector<RegText> names;
    if (opened == RegStatus::NotFound)
        return found;
    if (opened != RegStatus::Ok || reg.ListValueNames(&names) != RegStatus::Ok) {
        found.state = RegisteredApplication::State::Unreadable;
        found.reason = reg.LastFailure().reason;
        return found;
    }
    std::optional<std::u16string> unreadable;
    for (const RegText& name : names) {
        RegValue value;
        const RegStatus read = reg.QueryRawValue(name, &value);
        if (read != RegStatus::Ok) {
            if (read != RegStatus::NotFound && !unreadable)
                unreadable = reg.LastFailure().reason;
            continue;
        }
        if (!NamesViewerCapabilities(value))
            continue;
        // Windows' own name comes first: it is the one the restore writes.
        if (found.state != RegisteredApplication::State::Registered ||
            AsciiLower(name) == AsciiLower(kRegisteredApplicationName)) {
            found.state = RegisteredApplication::State::Registered;
            found.name = name;
        }
    }
    if (found.state != RegisteredApplication::State::Registered && unreadable) {
        found.state = RegisteredApplication::State::Unreadable;
        found.reason = *unreadable;
    }
    return found;
}

// A value that cannot be read among the others is another program's to keep
// unread: the viewer's own value is written anyway, since a second value that
// names the same capabilities does no harm, and one missing would hide the
// viewer's page.
void RegisterApplication(RegistryBackend& backend, RegistryView view, const RegistrationPlace& place) {
    Registry reg(backend, place.root, ToAccessMask(view));
    const RegText key = place.Key(kRegisteredApplicationsKey);
    // Read first, so that a key this process may read but not change stops
    // the restore only when it has to write there.
    const RegStatus opened = reg.OpenForReading(key);
    if (opened == RegStatus::Ok) {
        std::vector<RegText> names;
        if (reg.ListValueNames(&names) != RegStatus::Ok)
            Throw(reg);
        for (const RegText& name : names) {
            RegValue value;
            if (reg.QueryRawValue(name, &value) == RegStatus::Ok && NamesViewerCapabilities(value))
                return;
        }
        RegValue taken;
        const RegStatus read = reg.QueryRawValue(kRegisteredApplicationName, &taken);
        if (read == RegStatus::Ok)
            return;
        if (read != RegStatus::NotFound)
            Throw(reg);
    } else if (opened != RegStatus::NotFound) {
        Throw(reg);
    }
    // The record goes first: a value written without it would never be taken
    // back, a record without the value only forgotten.
    Registry record(backend, place.root, ToAccessMask(view));
    OpenOrCreate(record, RecordKey(place));
    record.WriteTextValue(kRegistrationRecordValue, kRegisteredApplicationName);
    OpenOrCreate(reg, key);
    reg.WriteTextValue(kRegisteredApplicationName, CapabilitiesPath());
}

void UnregisterApplication(RegistryBackend& backend,
                           RegistryView view,
                           const RegistrationPlace& place,
                           std::vector<RegistryFailure>& failures) {
    Registry record(backend, place.root, ToAccessMask(view));
    const RegStatus recordOpened = record.OpenForReading(RecordKey(place));
    if (recordOpened == RegStatus::NotFound)
        return;
    RegValue recorded;
    const RegStatus recordRead =
        recordOpened == RegStatus::Ok ? record.QueryRawValue(kRegistrationRecordValue, &recorded) : recordOpened;
    if (recordRead == RegStatus::NotFound)
        return;
    if (recordRead != RegStatus::Ok) {
        failures.push_back(record.LastFailure());
        return;
    }
    if (!IsTheRestoresRecord(recorded))
        return;

    Registry reg(backend, place.root, ToAccessMask(view));
    if (reg.OpenRegistryKey(place.Key(kRegisteredApplicationsKey), CreateMode::OpenExisting)) {
        RegValue value;
        const RegStatus read = reg.QueryRawValue(kRegisteredApplicationName, &value);
        if (read != RegStatus::Ok && read != RegStatus::NotFound) {
            failures.push_back(reg.LastFailure());
            return;
        }
        // A value that names something else now was changed by another
        // program since the restore: it stays, and the record goes.
        if (read == RegStatus::Ok && NamesViewerCapabilities(value) && !reg.RemoveValue(kRegisteredApplicationName) &&
            reg.LastFailure().status != RegStatus::NotFound) {
            failures.push_back(reg.LastFailure());
            return;
        }
    } else if (reg.LastFailure().status != RegStatus::NotFound) {
        failures.push_back(reg.LastFailure());
        return;
    }
    if (!record.OpenRegistryKey(RecordKey(place), CreateMode::OpenExisting) ||
        (!record.RemoveValue(kRegistrationRecordValue) && record.LastFailure().status != RegStatus::NotFound))
        failures.push_back(record.LastFailure());
}

}  // namespace lumaret
