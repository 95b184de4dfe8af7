/*
 * Replays parsed sections in order. Each section gets its own Registry object on its root, which
 * either removes the key or opens it and then sets or removes its values one by one. A failure is
 * copied from that object's LastFailure and the loop goes on.
 */
#include "regfile/reg_file_apply.h"

#include "registry/registry.h"

namespace lumaret {

std::vector<RegistryFailure> ApplyRegFileEntries(RegistryBackend& backend,
                                                 RegistryView view,
                                                 const std::vector<RegFileSection>& sections) {
    std::vector<RegistryFailure> failures;
    for (const RegFileSection& section : sections) {
        Registry reg(backend, section.key.root, ToAccessMask(view));
        if (section.removal) {
            // The leading backslash makes the path count from the root.
            if (!reg.RemoveKey(u"\\" + section.key.path) && reg.LastFailure().status != RegStatus::NotFound)
                failures.push_back(reg.LastFailure());
            continue;
        }
        if (!reg.OpenRegistryKey(u"\\" + section.key.path, CreateMode::CreateMissing)) {
            failures.push_back(reg.LastFailure());
            continue;
        }
        for (const RegFileValue& value : section.values) {
            if (!value.removal) {
                try {
                    reg.WriteRawValue(value.name, value.value);
                } catch (const ERegistryException&) {
                    // WriteRawValue records the failure before it throws, so LastFailure tells of
                    // this value.
                    failures.push_back(reg.LastFailure());
                }
            } else if (!reg.RemoveValue(value.name) && reg.LastFailure().status != RegStatus::NotFound) {
                failures.push_back(reg.LastFailure());
            }
        }
    }
    return failures;
}

}  // namespace lumaret
