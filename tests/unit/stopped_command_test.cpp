// A command can stop at any point (the program is ended, the computer goes
// off). The undo file it wrote before its first change must put back the
// state before it from wherever it stopped: the restore (every type set,
// both scopes), the revert and the undo are stopped after their k-th
// registry write, for every k, and the undo file is put back as
// `lumaret-cli undo` puts it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "association/catalogue.h"
#include "association/file_type_names.h"
#include "association/restore.h"
#include "association/revert.h"
#include "base/utf.h"
#include "cli/cli_app.h"
#include "regfile/reg_file_apply.h"
#include "regfile/reg_file_parser.h"
#include "registry/registry.h"
#include "registry_state.h"
#include "support/memory_backend.h"
#include "undo/undo_files.h"
#include "unit/fake_system_port.h"
#include "unit/recording_output.h"
#include "upgraded_system.h"

namespace lumaret {
namespace {

using test::FakeSystem;
using test::RecordingOutput;

// The program ends where it is: nothing in it catches this.
struct Stopped {};

// Passes every call on to `inner` and stops the program at the write after
// the first `writesAllowed` ones (a key opened to be made, a value written
// or deleted, a key removed).
class StoppingBackend : public RegistryBackend {
public:
    StoppingBackend(RegistryBackend& inner, std::size_t writesAllowed) : inner_(inner), allowed_(writesAllowed) {}

    RegStatus OpenKey(KeyHandle parent, const RegText& path, AccessMask mask, bool create, KeyHandle* out) override {
        if (create)
            Write();
        return inner_.OpenKey(parent, path, mask, create, out);
    }
    void CloseKey(KeyHandle key) override { inner_.CloseKey(key); }
    RegStatus SetValue(KeyHandle key, const RegText& name, ValueType type, const Bytes& data) override {
        Write();
        return inner_.SetValue(key, name, type, data);
    }
    RegStatus QueryValue(KeyHandle key, const RegText& name, RegValue* out) override {
        return inner_.QueryValue(key, name, out);
    }
    RegStatus DeleteValue(KeyHandle key, const RegText& name) override {
        Write();
        return inner_.DeleteValue(key, name);
    }
    RegStatus DeleteKey(KeyHandle parent, const RegText& name, AccessMask viewBits) override {
        Write();
        return inner_.DeleteKey(parent, name, viewBits);
    }
    RegStatus ListSubkeys(KeyHandle key, std::vector<RegText>* names) override {
        return inner_.ListSubkeys(key, names);
    }
    RegStatus ListValues(KeyHandle key, std::vector<RegText>* names) override { return inner_.ListValues(key, names); }
    std::uint32_t LastErrorCode() const override { return inner_.LastErrorCode(); }
    std::u16string ErrorText(std::uint32_t code) const override { return inner_.ErrorText(code); }

private:
    void Write() {
        if (writes_ == allowed_)
            throw Stopped{};
        ++writes_;
    }

    RegistryBackend& inner_;
    std::size_t allowed_;
    std::size_t writes_ = 0;
};

using Make = std::function<void(MemoryRegistryBackend&)>;

// A first run: nothing of the viewer's or the program's yet, and another
// program's choice for .jpg, which the restore keeps.
void FirstRun(MemoryRegistryBackend& reg) {
    reg.AddKey(RootKey::CurrentUser, u"SOFTWARE");
    reg.AddKey(RootKey::LocalMachine, u"SOFTWARE");
    reg.Set(RootKey::CurrentUser, u"SOFTWARE\\Classes\\.jpg", u"", test::Sz(u"OtherViewer.jpg"));
}

void Upgraded(MemoryRegistryBackend& reg) {
    test::SeedUpgradedSystem(reg);
}

// The newest undo file of the folder, as bytes.
Bytes NewestUndoFile(UndoFolder& folder) {
    const std::vector<std::u16string> files = UndoFilesNewestFirst(folder);
    Bytes bytes;
    std::u16string reason;
    EXPECT_FALSE(files.empty());
    if (!files.empty()) {
        EXPECT_TRUE(folder.ReadTrusted(files.front(), &bytes, &reason)) << ToUtf8(reason);
    }
    return bytes;
}

// The undo file that the console's `args` writes on the state `make` gives
// (with `earlier` as the one undo file in the folder before it).
Bytes UndoFileOf(const Make& make, const std::vector<std::u16string>& args, const Bytes& earlier = {}) {
    FakeSystem system;
    make(system.registry);
    if (!earlier.empty())
        system.undoFolder.files[u"lumaret-20200101-000000-restore.reg"] = {earlier, true};
    RecordingOutput output;
    EXPECT_EQ(RunCli(args, system.registry, system, system, system, output), 0) << ::testing::PrintToString(output.err);
    const bool perUser = std::find(args.begin(), args.end(), u"--per-user") != args.end();
    return NewestUndoFile(perUser ? system.perUserUndoFolder : system.undoFolder);
}

std::vector<RegFileSection> EntriesOf(const Bytes& file) {
    std::u16string error;
    const std::optional<std::vector<RegFileSection>> entries = ParseRegFile(file, &error);
    EXPECT_TRUE(entries) << ToUtf8(error);
    return entries.value_or(std::vector<RegFileSection>{});
}

// Runs `work` on the state `make` gives, stopped after its k-th write for
// every k until it runs to its end; after each stop the entries of
// `undoFile` go back as the undo puts them back, and the registry must be as
// it was before the work.
void ExpectEveryStopUndone(const Make& make, const std::function<void(RegistryBackend&)>& work, const Bytes& undoFile) {
    const std::vector<RegFileSection> entries = EntriesOf(undoFile);
    ASSERT_FALSE(entries.empty());
    for (std::size_t k = 0;; ++k) {
        // The undo file names the user's hive by its SID: the same keys as
        // HKEY_CURRENT_USER, as on the fake system that wrote it.
        MemoryRegistryBackend reg;
        reg.MountCurrentUser(test::kProcessUserSid);
        make(reg);
        const RegistrySnapshot before = reg.Snapshot();
        StoppingBackend stopping(reg, k);
        bool stopped = false;
        try {
            work(stopping);
        } catch (const Stopped&) {
            stopped = true;
        }
        EXPECT_TRUE(ApplyRegFileEntries(reg, RegistryView::Wide64, entries).empty()) << "stopped after write " << k;
        EXPECT_TRUE(test::AsBefore(before, reg.Snapshot())) << "stopped after write " << k;
        if (!stopped)
            break;
    }
}

// The snapshot covers every type set and both scopes, so one undo file of
// each starting state stands for every restore of it. The restore for all
// users writes what the one for the current user writes, in the same order,
// and then the machine's open-with entries: each type set is stopped for all
// users, the current user's only with every type and none.
TEST(StoppedCommandTest, EveryStopOfTheRestoreIsUndone) {
    std::vector<FileTypeGroupSet> typeSets = {FileTypeGroupSet::None(), FileTypeGroupSet::All()};
    for (int g = 0; g < kFileTypeGroupCount; ++g)
        typeSets.push_back(FileTypeGroupSet::None().Set(static_cast<FileTypeGroup>(g)));
    for (const auto& [name, make] : {std::pair<const char*, Make>{"first run", FirstRun}, {"upgraded", Upgraded}}) {
        for (const UserScope scope : {UserScope::CurrentUser, UserScope::AllUsers}) {
            const Bytes undoFile =
                UndoFileOf(make, {u"restore", u"--scope", scope == UserScope::AllUsers ? u"machine" : u"user"});
            for (const FileTypeGroupSet types : typeSets) {
                if (scope == UserScope::CurrentUser && !types.Empty() && !(types == FileTypeGroupSet::All()))
                    continue;
                SCOPED_TRACE(std::string(name) + ", " + (scope == UserScope::AllUsers ? "machine" : "user") +
                             ", types " + ToUtf8(FileTypeGroupList(types)));
                ExpectEveryStopUndone(
                    make,
                    [types, scope](RegistryBackend& reg) {
                        RestoreAssociations(reg, types, RegistryView::Native, scope);
                    },
                    undoFile);
            }
        }
    }
}

TEST(StoppedCommandTest, EveryStopOfTheRevertIsUndone) {
    const Make restoredUpgraded = [](MemoryRegistryBackend& reg) {
        Upgraded(reg);
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    };
    const Make restoredFirstRun = [](MemoryRegistryBackend& reg) {
        FirstRun(reg);
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::CurrentUser);
    };
    for (const auto& [name, make] : {std::pair<const char*, Make>{"upgraded", Upgraded},
                                     {"upgraded, restored", restoredUpgraded},
                                     {"first run, restored", restoredFirstRun}}) {
        SCOPED_TRACE(name);
        ExpectEveryStopUndone(
            make,
            [](RegistryBackend& reg) {
                try {
                    RevertAssociations(reg, RegistryView::Native);
                } catch (const ERegistryException&) {
                    // What the revert could not do is listed; it goes on.
                }
            },
            UndoFileOf(make, {u"revert"}));
    }
}

// The per-user restore and revert, stopped anywhere, are undone by the
// per-user undo file, which names only the user's own hive.
TEST(StoppedCommandTest, EveryStopOfThePerUserRestoreAndRevertIsUndone) {
    const Make restoredFirstRun = [](MemoryRegistryBackend& reg) {
        FirstRun(reg);
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::CurrentUser, UserHive(),
                            Registration::PerUser);
    };
    for (const auto& [name, make] : {std::pair<const char*, Make>{"first run", FirstRun}, {"upgraded", Upgraded}}) {
        SCOPED_TRACE(name);
        ExpectEveryStopUndone(
            make,
            [](RegistryBackend& reg) {
                RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::CurrentUser,
                                    UserHive(), Registration::PerUser);
            },
            UndoFileOf(make, {u"restore", u"--per-user"}));
    }
    ExpectEveryStopUndone(
        restoredFirstRun,
        [](RegistryBackend& reg) { RevertAssociations(reg, RegistryView::Native, UserHive(), Registration::PerUser); },
        UndoFileOf(restoredFirstRun, {u"revert", u"--per-user"}));
}

// The undo's own undo file, taken before it puts the restore's (or the
// revert's) file back, takes back any part of it, what the file holds beyond
// the commands' own entries included (the full capability list of an
// upgraded system).
TEST(StoppedCommandTest, EveryStopOfTheUndoIsUndone) {
    const auto restore = [](MemoryRegistryBackend& reg) {
        RestoreAssociations(reg, FileTypeGroupSet::All(), RegistryView::Native, UserScope::AllUsers);
    };
    const auto revert = [](MemoryRegistryBackend& reg) { RevertAssociations(reg, RegistryView::Native); };
    struct Case {
        const char* name;
        Make before;
        std::vector<std::u16string> command;
        Make work;  // what the command did
    } const cases[] = {
        {"restore on an upgraded system", Upgraded, {u"restore", u"--scope", u"machine"}, restore},
        {"restore on a first run", FirstRun, {u"restore", u"--scope", u"machine"}, restore},
        {"revert on an upgraded system", Upgraded, {u"revert"}, revert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes commandFile = UndoFileOf(c.before, c.command);
        const Make after = [&c](MemoryRegistryBackend& reg) {
            c.before(reg);
            c.work(reg);
        };
        const std::vector<RegFileSection> entries = EntriesOf(commandFile);
        ExpectEveryStopUndone(
            after, [&entries](RegistryBackend& reg) { (void)ApplyRegFileEntries(reg, RegistryView::Wide64, entries); },
            UndoFileOf(after, {u"undo"}, commandFile));
    }
}

bool Says(const RecordingOutput& output, const std::string& line) {
    return std::find(output.out.begin(), output.out.end(), line) != output.out.end();
}

// The whole command stopped: the next command says that the last change may
// not have finished and which file puts it back; the undo does; once it has
// finished, nothing more is said.
TEST(StoppedCommandTest, TheNextCommandSaysTheLastChangeMayNotHaveFinished) {
    for (const char16_t* verb : {u"restore", u"revert", u"undo"}) {
        for (const std::size_t k : {0u, 30u}) {
            SCOPED_TRACE(ToUtf8(verb) + " stopped after write " + std::to_string(k));
            FakeSystem system;
            Upgraded(system.registry);
            RecordingOutput output;
            if (verb == std::u16string(u"undo")) {
                ASSERT_EQ(RunCli({u"restore"}, system.registry, system, system, system, output), 0);
            }
            (void)RunCli({u"status", u"--verbose"}, system.registry, system, system, system, output);
            EXPECT_EQ(output.out.back().rfind("Newest undo file: ", 0), 0u) << output.out.back();
            const RegistrySnapshot before = system.registry.Snapshot();
            StoppingBackend stopping(system.registry, k);
            EXPECT_THROW((void)RunCli({verb}, stopping, system, system, system, output), Stopped);
            const std::string interrupted =
                "Interrupted: the last change may not have finished; lumaret-cli undo --file " +
                ToUtf8(UndoFilesNewestFirst(system.undoFolder).front()) + " puts back the state before it";
            output = RecordingOutput();
            (void)RunCli({u"status"}, system.registry, system, system, system, output);
            EXPECT_TRUE(Says(output, interrupted)) << ::testing::PrintToString(output.out);
            output = RecordingOutput();
            ASSERT_EQ(RunCli({u"undo"}, system.registry, system, system, system, output), 0)
                << ::testing::PrintToString(output.err);
            EXPECT_TRUE(Says(output, interrupted)) << ::testing::PrintToString(output.out);
            EXPECT_TRUE(test::AsBefore(before, system.registry.Snapshot()));
            output = RecordingOutput();
            (void)RunCli({u"status", u"--verbose"}, system.registry, system, system, system, output);
            EXPECT_EQ(output.out.back().rfind("Newest undo file: ", 0), 0u) << output.out.back();
        }
    }
}

}  // namespace
}  // namespace lumaret
