// What the main window asks of the running system: the checks of the
// commands, WOW64 and its file-system redirection, the viewer's presence, the
// program's folder and the calendar year; and the one thing it tells it, that
// the file associations changed. The product asks Windows
// (Win32SystemQueries); a test of the window gives its own answers.
#pragma once

#include <string>

#include "association/viewer_presence.h"
#include "system/os_version.h"

namespace lumaret {

class SystemQueries {
public:
    virtual ~SystemQueries() = default;

    // The running edition's name; throws what the edition query throws.
    virtual std::u16string GetWindowsEdition() = 0;
    // Throws EOSError when the token cannot be read.
    virtual bool IsAdministrator() = 0;
    virtual bool DetectWow64() = 0;
    virtual bool DisableFsRedirection(void*& state) = 0;
    virtual bool RevertFsRedirection(void* state) = 0;
    // Whether the viewer the restore registers is installed.
    virtual ViewerLookup FindViewer() = 0;
    // Tells the shell that file associations changed, so it picks up a
    // restore or revert without a restart.
    virtual void NotifyAssociationsChanged() = 0;
    // The version record and the server flag the product page choice reads.
    virtual OsVersion QueryVersionRecord() = 0;
    virtual bool GetNtProductInfo() = 0;
    // The folder that holds the program file, without a trailing separator.
    virtual std::u16string ProgramDirectory() = 0;
    // The year of the local calendar date.
    virtual int CurrentYear() = 0;
};

// The product's answers, from Windows.
//
// Environment override, for tests: LUMARET_YEAR=<n> (1601 to 30827) stands
// for the year of the local date, so the year rule and the promotions can be
// checked in any year.
class Win32SystemQueries : public SystemQueries {
public:
    std::u16string GetWindowsEdition() override;
    bool IsAdministrator() override;
    bool DetectWow64() override;
    bool DisableFsRedirection(void*& state) override;
    bool RevertFsRedirection(void* state) override;
    ViewerLookup FindViewer() override;
    void NotifyAssociationsChanged() override;
    OsVersion QueryVersionRecord() override;
    bool GetNtProductInfo() override;
    std::u16string ProgramDirectory() override;
    int CurrentYear() override;
};

}  // namespace lumaret
