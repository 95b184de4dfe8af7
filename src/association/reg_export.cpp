#include "association/reg_export.h"

#include <optional>
#include <vector>

#include "association/file_type_names.h"
#include "association/restore.h"
#include "association/revert.h"
#include "regfile/key_naming_backend.h"
#include "registry/registry.h"

namespace lumaret {

const char16_t* const kRevertExportComment =
    u"; Left out, as a .reg file cannot express them: the revert blanks the default value of "
    u"HKEY_CURRENT_USER\\SOFTWARE\\Classes\\<extension> (or gives back the value the restore kept) only while it "
    u"still names PhotoViewer.FileAssoc.Tiff, and deletes \"Clsid\" of the system's "
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\jpegfile\\shell\\open\\DropTarget and pngfile\\shell\\open\\DropTarget "
    u"only while it is "
    u"the viewer's; and it removes \"Windows Photo Viewer\" from "
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications only where the restore added it. "
    u"Importing also creates, empty, any key below that is missing, where the revert leaves a missing key alone.";

const char16_t* const kPerUserRevertExportComment =
    u"; Left out, as a .reg file cannot express them: the per-user revert deletes the default value of "
    u"HKEY_CURRENT_USER\\SOFTWARE\\Classes\\<extension> (or gives back the value the restore kept) only while it "
    u"still names PhotoViewer.FileAssoc.Tiff; and it removes \"Windows Photo Viewer\" from "
    u"HKEY_CURRENT_USER\\SOFTWARE\\RegisteredApplications only where the restore added it. "
    u"Importing also creates, empty, any key below that is missing, where the revert leaves a missing key alone.";

namespace {

// Writes the registry work of an operation as .reg lines. Every key it is
// asked to open exists and holds every value asked about; a text value reads
// as the empty text, so a write that depends on what a value holds is not
// made. Nothing is kept but the lines.
class RegFileRecorder : public KeyNamingBackend {
public:
    RegStatus SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) override {
        const std::optional<RegKeyName> target = KeyOf(key);
        if (!target)
            return RegStatus::Failed;
        lines_.Section(*target);
        lines_.Value(name, RegValue{type, data});
        return RegStatus::Ok;
    }

    RegStatus QueryValue(KeyHandle key, const RegText&, RegValue* out) override {
        if (!KeyOf(key))
            return RegStatus::Failed;
        *out = RegValue{ValueType::Sz, Bytes{0, 0}};
        return RegStatus::Ok;
    }

    RegStatus DeleteValue(KeyHandle key, const RegText& name) override {
        const std::optional<RegKeyName> target = KeyOf(key);
        if (!target)
            return RegStatus::Failed;
        lines_.Section(*target);
        lines_.ValueRemoval(name);
        return RegStatus::Ok;
    }

    RegStatus DeleteKey(KeyHandle parent, const RegText& name, AccessMask) override {
        const std::optional<RegKeyName> base = KeyOf(parent);
        if (!base)
            return RegStatus::Failed;
        lines_.KeyRemoval(Below(*base, name));
        return RegStatus::Ok;
    }

    const RegFileLines& Lines() const { return lines_; }

protected:
    // regedit creates the key of every section it reads, so a created key is
    // a section even when nothing is written into it.
    void KeyOpened(const RegKeyName& key, bool create) override {
        if (create)
            lines_.Section(key);
    }

private:
    RegFileLines lines_;
};

}  // namespace

std::u16string RestoreRegFileText(FileTypeGroupSet ticked, UserScope scope, Registration registration) {
    RegFileRecorder recorder;
    // The view only picks the registry view of the calls; the key names are
    // the same, and a .reg file names keys as the 64-bit view shows them.
    RestoreAssociations(recorder, ticked, RegistryView::Wide64, scope, UserHive(), registration);
    const std::u16string types = ticked.Empty() ? u"no file type" : FileTypeGroupList(ticked);
    const std::u16string scopeName = registration == Registration::PerUser ? u"per-user (this user's own hive only)"
                                     : scope == UserScope::AllUsers        ? u"machine"
                                                                           : u"user";
    const std::u16string registeredApplications = registration == Registration::PerUser
                                                      ? u"HKEY_CURRENT_USER\\SOFTWARE\\RegisteredApplications"
                                                      : u"HKEY_LOCAL_MACHINE\\SOFTWARE\\RegisteredApplications";
    const std::u16string comment = u"; Restore of Windows Photo Viewer for " + types + u" with scope " + scopeName +
                                   u": every entry the restore writes is below, but for \"Windows Photo Viewer\" "
                                   u"under " +
                                   registeredApplications +
                                   u", which it adds "
                                   u"only where no value there names the viewer's capabilities.";
    return RegFileText({comment, kRegFileViewComment}, recorder.Lines());
}

std::u16string RevertRegFileText(Registration registration) {
    RegFileRecorder recorder;
    RevertAssociations(recorder, RegistryView::Wide64, UserHive(), registration);
    const char16_t* comment =
        registration == Registration::PerUser ? kPerUserRevertExportComment : kRevertExportComment;
    return RegFileText({comment, kRegFileViewComment}, recorder.Lines());
}

}  // namespace lumaret
