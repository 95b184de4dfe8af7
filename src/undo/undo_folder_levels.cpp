/*
 * Sorts one folder level, from facts already gathered, into the step to take; the first test that
 * matches decides, so their order is part of the rule.
 */
#include "undo/undo_folder_levels.h"

namespace lumaret {

FolderLevelStep StepForFolderLevel(const FoundFolderLevel& level,
                                   FolderLevelKind kind,
                                   const ProgramDataOwner& programDataOwner) {
    // A link is never followed, whoever made it; an owner that cannot be
    // read cannot be trusted.
    if (level.isReparsePoint)
        return FolderLevelStep::MoveAside;
    if (level.leadsElsewhere)
        return FolderLevelStep::Refuse;
    // Comes before the folder test, so another account's file is moved aside and only a trusted
    // owner's file is refused.
    if (!level.securityRead || !IsOwnedByTrustedAccount(level.security, programDataOwner))
        return FolderLevelStep::MoveAside;
    if (!level.isFolder)
        return FolderLevelStep::Refuse;
    // The owner has passed by now, so only the access can fail here; a Maker level with wide
    // access goes on to Use.
    if (kind == FolderLevelKind::Programs && !IsProgramsOwn(level.security, programDataOwner))
        return FolderLevelStep::Narrow;
    return FolderLevelStep::Use;
}

bool IsUsersOwnFolderLevel(const FoundFolderLevel& level, const std::u16string& userSid) {
    return level.isFolder && !level.isReparsePoint && !level.leadsElsewhere && level.securityRead &&
           IsUsersOwnFolder(level.security, userSid);
}

std::u16string MovedAsideName(const std::u16string& name, const std::u16string& stamp) {
    return name + u".moved-aside-" + stamp;
}

}  // namespace lumaret
