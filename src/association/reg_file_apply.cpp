/*
 * Replays parsed .reg entries through a registry backend in file order, with the key opened by the
 * latest [key] entry serving the value entries that follow it. A failure is collected and the run
 * goes on, so earlier changes stay in place.
 */
#include "association/reg_file_apply.h"

#include <memory>

#include "registry/registry.h"

namespace lumaret {

std::vector<RegistryFailure> ApplyRegFileEntries(RegistryBackend& backend,
                                                 RegistryView view,
                                                 const std::vector<RegFileEntry>& entries) {
    std::vector<RegistryFailure> failures;
    // The registry object of the current [key] section; null while there is
    // none or it could not be opened.
    std::unique_ptr<Registry> section;
    for (const RegFileEntry& entry : entries) {
        switch (entry.kind) {
            case RegFileEntry::Kind::Key:
                section = std::make_unique<Registry>(backend, entry.key.root, ToAccessMask(view));
                // A key that cannot be opened is reported once: with `section` null, the values
                // below it are skipped and add no failures of their own.
                if (!section->OpenRegistryKey(u"\\" + entry.key.path, CreateMode::CreateMissing)) {
                    failures.push_back(section->LastFailure());
                    section.reset();
                }
                break;
            case RegFileEntry::Kind::KeyRemoval: {
                // Ends the current section, so value entries after a removal do nothing until
                // another [key] entry opens one.
                section.reset();
                Registry reg(backend, entry.key.root, ToAccessMask(view));
                // A key that is already gone is the wanted result, not a failure.
                if (!reg.RemoveKey(u"\\" + entry.key.path) && reg.LastFailure().status != RegStatus::NotFound)
                    failures.push_back(reg.LastFailure());
                break;
            }
            case RegFileEntry::Kind::Value:
                if (!section)
                    break;
                // A failed write throws, unlike the calls that return false; catching it here lets
                // the remaining entries run.
                try {
                    section->WriteRawValue(entry.name, entry.value);
                } catch (const ERegistryException&) {
                    failures.push_back(section->LastFailure());
                }
                break;
            case RegFileEntry::Kind::ValueRemoval:
                if (section && !section->RemoveValue(entry.name) &&
                    section->LastFailure().status != RegStatus::NotFound) {
                    failures.push_back(section->LastFailure());
                }
                break;
        }
    }
    return failures;
}

}  // namespace lumaret
