// The .reg file of a command: what the restore or the revert would write or
// remove, as a Windows Registry Editor 5.00 file, without touching the
// registry. The entries come from running the operation itself against a
// recorder, so the file cannot drift from what the command does.
#pragma once

#include <string>

#include "association/catalogue.h"
#include "regfile/reg_file.h"
#include "registry/registry_types.h"

namespace lumaret {

// The comment line at the top of a revert export, and of the per-user
// registration's.
extern const char16_t* const kRevertExportComment;
extern const char16_t* const kPerUserRevertExportComment;

// Every key and value RestoreAssociations writes for `ticked` and `scope`, in
// the order it writes them: a [key] section per opened key (bare when
// nothing is written into it), "name"="text", dword: and hex: lines. Lines
// end in CRLF. The registered application, which the restore adds only where
// none names the viewer's capabilities, is left out and named in the comment.
// The per-user registration's restore names its keys below HKEY_CURRENT_USER,
// the hive of whoever imports the file.
std::u16string RestoreRegFileText(FileTypeGroupSet ticked,
                                  UserScope scope,
                                  Registration registration = Registration::Machine);

// What RevertAssociations removes and rewrites: [-key] for removed trees,
// "name"=- for removed values, the rewritten capability values. Its
// conditional steps (a per-user class value only while it still names the
// viewer, the registered application only where the restore added it) are
// left out and named in kRevertExportComment.
std::u16string RevertRegFileText(Registration registration = Registration::Machine);

}  // namespace lumaret
