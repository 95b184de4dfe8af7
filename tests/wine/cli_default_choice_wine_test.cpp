// lumaret-cli.exe's answer to "do pictures really open in the viewer?" and the
// default-associations file, run as a separate process in the Wine prefix with
// UserChoice keys seeded as a user's choices would be.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "association/catalogue.h"
#include "association/revert.h"
#include "json_reader.h"
#include "key_tree_cleanup.h"
#include "registry/registry.h"
#include "registry/registry_win.h"
#include "registry_values.h"
#include "status/defaults_xml.h"
#include "wine/program_run.h"

namespace lumaret {
namespace {

using namespace testing_programs;

// Runs the console program against per-extension choice keys in the current user's hive and a
// scratch folder whose name carries the process id, so parallel runs do not share files. Tests
// seed choices with Choose, run the program with Cli, then compare its output, exit code or
// written file. Choices are cleared before and after a test, because one left behind would change
// what the next status run reports.
class CliDefaultChoiceWineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileExists(CliPath())) << Narrow(CliPath()) << " is not built";
        folder_ = TempFolder() + L"\\lumaret-defaults-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        CleanChoices();
    }

    // The file goes before the folder, since RemoveDirectoryW fails on a folder that is not empty.
    void TearDown() override {
        CleanChoices();
        DeleteFileW(Xml().c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    std::wstring Xml() const { return folder_ + L"\\viewer.xml"; }

    // Deletes the whole key of every catalogued extension, not just the choice subkeys. The result
    // is dropped because an extension no test has touched may have no key to delete.
    void CleanChoices() {
        for (const ExtensionRow& row : ExtensionRows())
            (void)test::DeleteKeyTree(backend_, RootKey::CurrentUser, kFileExtsKeyPrefix + RegText(row.extension),
                                      test::kAllAccessView);
    }

    // A failed ASSERT here leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    void Choose(const RegText& extension, const RegText& choiceKey, const RegText& progId) {
        Registry reg(backend_, RootKey::CurrentUser, test::kAllAccessView);
        ASSERT_TRUE(reg.OpenRegistryKey(kFileExtsKeyPrefix + extension + u"\\" + choiceKey, CreateMode::CreateMissing));
        reg.WriteTextValue(u"ProgId", progId);
    }

    // Checks that the run itself worked and leaves the exit code to the caller, as some tests
    // expect a nonzero one.
    ProgramRun Cli(const std::wstring& arguments) {
        ProgramRun run = RunProgram(CliPath(), arguments, nullptr);
        EXPECT_EQ(run.failure, "");
        return run;
    }

    Advapi32RegistryBackend backend_;
    std::wstring folder_;
};

TEST_F(CliDefaultChoiceWineTest, StatusReportsEachChoiceAndRequireDefaultFollowsThem) {
    Choose(u".png", u"UserChoice", u"PhotoViewer.FileAssoc.Png");
    Choose(u".gif", u"UserChoice", u"PhotoViewer.FileAssoc.Gif");
    // .gif now has both keys, and they disagree. The checks below expect UserChoiceLatest to win,
    // so .gif counts as another program's although UserChoice names the viewer.
    Choose(u".gif", u"UserChoiceLatest", u"OtherViewer.gif");

    const ProgramRun json = Cli(L"status --types png,gif,wdp --json");
    test::Json status;
    ASSERT_TRUE(test::JsonReader(json.out).Read(&status)) << json.out;
    // Three types give four extensions: .png, .gif and two for wdp. The ASSERT also guards the
    // indexing that follows.
    ASSERT_EQ(status["extensions"].items.size(), 4u) << json.out;
    const test::Json& png = status["extensions"].items[0];
    EXPECT_EQ(png["default"]["state"].text, u"viewer");
    EXPECT_EQ(png["default"]["progId"].text, u"PhotoViewer.FileAssoc.Png");
    const test::Json& gif = status["extensions"].items[1];
    EXPECT_EQ(gif["default"]["state"].text, u"other");
    EXPECT_EQ(gif["default"]["progId"].text, u"OtherViewer.gif");
    // Nothing was seeded for the wdp extensions, so their state is none rather than other.
    EXPECT_EQ(status["extensions"].items[2]["default"]["state"].text, u"none");
    EXPECT_FALSE(status["viewerIsDefault"].boolean);

    const ProgramRun lines = Cli(L"status --types png,gif --verbose");
    EXPECT_NE(lines.out.find(".png default: Windows Photo Viewer (PhotoViewer.FileAssoc.Png)\r\n"), std::string::npos)
        << lines.out;
    EXPECT_NE(lines.out.find(".gif default: another program (OtherViewer.gif)\r\n"), std::string::npos) << lines.out;

    // --require-default asks for the choice as well as the entries: without
    // the entries in place status is 1 either way, so only the choice is
    // compared between a run with and one without it, on a restored system.
    ASSERT_EQ(Cli(L"restore --types png --force").exitCode, 0u);
    EXPECT_EQ(Cli(L"status --types png --scope user").exitCode, 0u);
    EXPECT_EQ(Cli(L"status --types png --scope user --require-default").exitCode, 0u);
    // The newer key overrides the .png choice seeded at the start. The plain status stays 0 while
    // the one with --require-default turns from 0 to 1.
    Choose(u".png", u"UserChoiceLatest", u"OtherViewer.png");
    EXPECT_EQ(Cli(L"status --types png --scope user").exitCode, 0u);
    EXPECT_EQ(Cli(L"status --types png --scope user --require-default").exitCode, 1u);
    // Undoes the restore above; TearDown clears the choices but does not run revert.
    EXPECT_EQ(Cli(L"revert").exitCode, 0u);
}

TEST_F(CliDefaultChoiceWineTest, TheDefaultsFileIsWrittenWholeOrNotAtAll) {
    const FileTypeGroupSet jpegPng = FileTypeGroupSet::None().Set(FileTypeGroup::Jpeg).Set(FileTypeGroup::Png);
    // Over an existing, longer file: replaced whole.
    std::ofstream(Xml().c_str(), std::ios::binary) << std::string(4096, 'x');
    // The temporary stream above closes at the end of its statement, so the 4096 bytes are on disk
    // before the program starts. Any x left in the result would show that the old content was not
    // cut off.
    const ProgramRun written = Cli(L"export --defaults-xml \"" + Xml() + L"\" --types jpeg,png");
    EXPECT_EQ(written.exitCode, 0u) << written.err;
    // The expected text comes from the product's own generator, so this tests the group selection,
    // the chosen form and the writing, not the XML itself.
    EXPECT_EQ(ReadText(Xml()), DefaultAssociationsXml(jpegPng, DefaultsXmlForm::Enforced));

    // Covers the slash-and-colon spelling of the option too. With no --types, every group is
    // expected in the file.
    const ProgramRun suggested = Cli(L"export /defaults-xml:\"" + Xml() + L"\" --suggested");
    EXPECT_EQ(suggested.exitCode, 0u) << suggested.err;
    EXPECT_EQ(ReadText(Xml()), DefaultAssociationsXml(FileTypeGroupSet::All(), DefaultsXmlForm::Suggested));

    // The parent folder does not exist, so the write has to fail: exit code 7, a message on the
    // error stream and no file.
    const std::wstring missing = folder_ + L"\\no such folder\\viewer.xml";
    const ProgramRun refused = Cli(L"export --defaults-xml \"" + missing + L"\"");
    EXPECT_EQ(refused.exitCode, 7u);
    EXPECT_NE(refused.err.find("could not be written"), std::string::npos) << refused.err;
    EXPECT_FALSE(FileExists(missing));
}

}  // namespace
}  // namespace lumaret
