// The main window's test fixture under Wine: the window is real, its
// services are replaced by the registry in memory, a dialog port that records
// what the window shows and answers it, and a system whose edition, rights,
// WOW64 state, viewer and year the test sets. Shared by the window's test
// files.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "commands/default_apps_win.h"
#include "commands/system_port.h"
#include "commands/viewer_presence.h"
#include "memory_undo_folder.h"
#include "promotions/promotion_facts.h"
#include "registry/registry.h"
#include "status/default_choice_watch_win.h"
#include "support/memory_backend.h"
#include "system/os_error.h"
#include "system/program_file_folder.h"
#include "undo/undo_folders.h"
#include "win/dialog_port.h"
#include "win/token_user.h"
#include "win/wide_text.h"

namespace lumaret::main_form_test {

using win::FromWide;
using win::Wide;

// One thing the window did through its services, in the order it happened.
struct Event {
    // "box", "dialog", "warning", "open" (a shell open, or the start of the
    // Default-apps program), "disable", "revert", "admin",
    // "viewer" (the presence query), "notify" (associations changed)
    std::string kind;
    NativeWindow owner = nullptr;
    std::u16string text;
    std::u16string caption;
    unsigned flags = 0;
    int showCommand = -1;
};

class RecordingDialogs : public DialogPort {
public:
    explicit RecordingDialogs(std::vector<Event>& events) : events_(events) {}

    int ShowMessageBox(NativeWindow owner,
                       const std::u16string& text,
                       const std::u16string& caption,
                       unsigned flags) override {
        events_.push_back({"box", owner, text, caption, flags, -1});
        const auto answer = answers.find(text);
        if (answer != answers.end())
            return answer->second;
        return (flags & 0xF) == mb::kYesNo ? yesNoAnswer : mb::kIdOk;
    }
    void MessageDialog(const std::u16string& text) override { events_.push_back({"dialog", nullptr, text, {}, 0}); }
    void WarningDialog(const std::u16string& text) override { events_.push_back({"warning", nullptr, text, {}, 0}); }
    void ShellOpen(NativeWindow owner, const std::u16string& file, int showCommand) override {
        events_.push_back({"open", owner, file, {}, 0, showCommand});
    }
    std::optional<std::u16string> BrowseForFolder(const std::u16string&, const std::u16string&) override {
        return std::nullopt;
    }
    std::optional<std::u16string> OpenPictureFile(NativeWindow, const std::u16string&, const std::u16string&) override {
        return std::nullopt;
    }
    std::optional<std::uint32_t> PickColour(NativeWindow, std::uint32_t) override { return std::nullopt; }

    // The button chosen for a box with this text; a question is otherwise
    // answered with `yesNoAnswer`, any other box OK.
    std::map<std::u16string, int> answers;
    int yesNoAnswer = mb::kIdNo;

private:
    std::vector<Event>& events_;
};

class FakeSystem : public SystemPort,
                   public UndoFolders,
                   public PromotionFacts,
                   public DefaultChoiceWatches,
                   public ProgramFileFolder {
public:
    explicit FakeSystem(std::vector<Event>& events) : events_(events) {}

    std::u16string GetWindowsEdition() override {
        ++editionQueries;
        return edition;
    }
    bool IsAdministrator() override {
        events_.push_back({"admin"});
        if (adminError)
            throw EOSError(5, "Access is denied.");
        return administrator;
    }
    bool DetectWow64() override {
        if (wow64Error)
            throw std::runtime_error("WOW64 query failed");
        return wow64;
    }
    ViewerLookup FindViewer() override {
        events_.push_back({"viewer"});
        return ViewerLookup{u"C:\\Program Files\\Windows Photo Viewer\\photoviewer.dll", viewerFound};
    }
    void NotifyAssociationsChanged() override { events_.push_back({"notify"}); }
    // The real hand-off in `systemFolder`, with its redirection switches and
    // its start recorded instead of made.
    DefaultAppsStart OpenDefaultAppsScreen(const std::u16string& editionName,
                                           bool wow64Flag,
                                           NativeWindow owner) override {
        DefaultAppsHooks hooks;
        hooks.systemFolder = [this] { return systemFolder; };
        hooks.disableFsRedirection = [this](void*& state) {
            events_.push_back({"disable"});
            state = &redirectionState;
            return true;
        };
        hooks.revertFsRedirection = [this](void* state) {
            events_.push_back({"revert"});
            EXPECT_EQ(state, &redirectionState);
            return true;
        };
        hooks.start = [this, owner](const std::u16string& path) {
            events_.push_back({"open", owner, path});
            return true;
        };
        return lumaret::OpenDefaultAppsScreen(editionName, wow64Flag, hooks);
    }
    // The page's open recorded instead of made; taken unless the test says.
    bool OpenSettingsPage(const std::u16string& address, NativeWindow owner) override {
        events_.push_back({"page", owner, address});
        return settingsPageTaken;
    }
    OsVersion UncheckedVersionRecord() override { return OsVersion{10, 0, kPlatformWin32Nt, {}}; }
    bool IsServerEdition() override {
        // The old-system fallback reads the product type from the registry,
        // whose typed read can fail.
        if (productInfoFails)
            throw ERegistryException("Failed to get data for 'ProductType'");
        return false;
    }
    std::u16string ProgramDirectory() override { return programDirectory; }
    int CurrentYear() override { return year; }
    std::u16string UtcTimeText() override { return u"2021-03-14 09:26:53 UTC"; }
    std::u16string ComputerName() override { return u"DESK-7"; }
    UndoFolder& UndoFiles() override { return realUndoFolder ? *realUndoFolder : undoFolder; }
    // The window never works on the per-user registration.
    UndoFolder& PerUserUndoFiles() override { return perUserUndoFolder; }
    DesktopUser SignedInDesktopUser() override { return desktopUser; }
    std::u16string ProcessUserSid() override { return win::ProcessUserSid(); }
    // The watches on the prefix's own registry, as the product makes them.
    std::unique_ptr<DefaultChoiceWait> WaitOnDefaultChoices(const UserHive& hive, int seconds) override {
        return StartDefaultChoiceWait(hive, seconds);
    }
    std::unique_ptr<DefaultChoiceWatch> PostDefaultChoiceChanges(const UserHive& hive,
                                                                 NativeWindow window,
                                                                 unsigned message) override {
        return StartDefaultChoiceWatch(hive, window, message);
    }

    std::u16string edition = u"Microsoft Windows 10 Pro";
    int editionQueries = 0;
    bool productInfoFails = false;
    bool administrator = true;
    bool adminError = false;
    bool wow64 = false;
    bool wow64Error = false;
    bool viewerFound = true;
    std::u16string programDirectory;
    std::u16string systemFolder;  // where the hand-off looks for the Default-apps program
    bool settingsPageTaken = true;
    int year = 2021;
    int redirectionState = 0;
    test::MemoryUndoFolder undoFolder;
    test::MemoryUndoFolder perUserUndoFolder;
    // The product's folder in the prefix, for a test that sets it.
    UndoFolder* realUndoFolder = nullptr;
    DesktopUser desktopUser{DesktopUser::Kind::ProcessUser, u"", u"DESK-7\\ann", u""};

private:
    std::vector<Event>& events_;
};

inline std::u16string TempFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder =
        std::wstring(temp) + L"lumaret-main-form-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return FromWide(folder);
}

inline void RemoveTree(const std::u16string& folder) {
    std::wstring pattern = win::ToWide(folder) + L"\\*";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::u16string path = folder + u"\\" + FromWide(name);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(Wide(path));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(Wide(folder));
}

inline void WriteEmptyFile(const std::u16string& path) {
    HANDLE file = CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

inline RECT ClientRectIn(HWND control, HWND window) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline SIZE ClientSize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    return SIZE{rect.right, rect.bottom};
}

inline bool Checked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

inline void Click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        programDirectory_ = TempFolder(L"program");
        system_.programDirectory = programDirectory_;
        systemFolder_ = TempFolder(L"system32");
        system_.systemFolder = systemFolder_;
    }

    void TearDown() override {
        form_.reset();
        RemoveTree(programDirectory_);
        RemoveTree(systemFolder_);
    }

    void WithPhotosFolder() { CreateDirectoryW(Wide(programDirectory_ + u"\\Photos"), nullptr); }

    // The program that opens the Default-apps screen, where the window looks
    // for it.
    std::u16string WithDefaultAppsProgram() {
        const std::u16string path = systemFolder_ + u"\\ComputerDefaults.exe";
        WriteEmptyFile(path);
        return path;
    }

    TMainForm& CreateForm() { return CreateFormOn(registry_); }

    // A window on another registry than the fixture's.
    TMainForm& CreateFormOn(RegistryBackend& registry) {
        form_ = std::make_unique<TMainForm>(registry, dialogs_, system_, system_, system_, system_, system_);
        form_->SetEndsProgram(false);
        EXPECT_TRUE(form_->Create());
        form_->Show(SW_SHOWNOACTIVATE);
        return *form_;
    }

    int Scaled(int value) const { return MulDiv(value, form_->Dpi(), 96); }

    std::vector<Event> Events(const std::string& kind) const {
        std::vector<Event> found;
        for (const Event& event : events_) {
            if (event.kind == kind)
                found.push_back(event);
        }
        return found;
    }

    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const Event& event : events_)
            kinds.push_back(event.kind);
        return kinds;
    }

    std::vector<Event> events_;
    MemoryRegistryBackend registry_;
    RecordingDialogs dialogs_{events_};
    FakeSystem system_{events_};
    std::u16string programDirectory_;
    std::u16string systemFolder_;
    std::unique_ptr<TMainForm> form_;
};

constexpr char16_t kRestoreSuccess[] =
    u"Success! In the next screen, please specify 'Windows Photo Viewer' in Default apps (Choose default apps)->"
    u"Photo Viewer.";
constexpr char16_t kRevertSuccess[] =
    u"Success! In the next screen, please specify 'Photo Apps' in Default apps (Choose default apps)->Photo Viewer.";

}  // namespace lumaret::main_form_test
