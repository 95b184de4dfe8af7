// The window's commands against the real registry of the Wine prefix with
// keys made read-only through their security descriptor: a command that
// could not do its registry work shows the error box naming the place, never
// the success message, opens no Default-apps screen, and leaves the status
// line telling what is really registered.
#include "registry/registry_win.h"
#include "win/system_message.h"
#include "wine/main_form_fixture.h"
#include "wine/read_only_key.h"
#include "wine/viewer_registration.h"

#include "app/control_ids.h"
#include "status/status.h"

namespace lumaret::main_form_test {
namespace {

class MainFormRegistryFailureTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        test::RemoveViewerRegistration(realRegistry_);
        WithDefaultAppsProgram();
    }

    void TearDown() override {
        MainFormTest::TearDown();
        test::RemoveViewerRegistration(realRegistry_);
    }

    // The one box the command showed: the error box, with the failure lines.
    std::u16string ErrorBoxText() const {
        const std::vector<Event> boxes = Events("box");
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.empty())
            return {};
        EXPECT_EQ(boxes[0].flags, mb::kOk | mb::kIconError);
        EXPECT_EQ(boxes[0].text.find(u"Success!"), std::u16string::npos);
        return boxes[0].text;
    }

    Advapi32RegistryBackend realRegistry_;
    const std::u16string denied_ = win::SystemMessage(ERROR_ACCESS_DENIED);
};

TEST_F(MainFormRegistryFailureTest, RestoreStopsAtAReadOnlyKeyAndSaysWhere) {
    const test::ReadOnlyKey png(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.png");
    TMainForm& form = CreateFormOn(realRegistry_);
    Click(form.Control(ids::kBtnLumaret));

    EXPECT_EQ(ErrorBoxText(),
              u"Failed to open or create the key HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.png: " + denied_);
    EXPECT_TRUE(Events("open").empty());
    EXPECT_TRUE(Events("notify").empty());
    // BMP and JPEG come before PNG and were written; the line says so and no
    // more.
    EXPECT_EQ(win::GetWindowTextOf(form.Control(ids::kLblState)),
              RegisteredNowText(FileTypeGroupSet::None().Set(FileTypeGroup::Bmp).Set(FileTypeGroup::Jpeg)) +
                  u"; 0 of 6 ticked types open in the viewer");
}

TEST_F(MainFormRegistryFailureTest, RevertGoesOnAndListsWhatIsLeft) {
    TMainForm& form = CreateFormOn(realRegistry_);
    Click(form.Control(ids::kBtnLumaret));
    ASSERT_EQ(Events("box").size(), 1u);
    ASSERT_EQ(Events("box")[0].text, kRestoreSuccess);
    events_.clear();

    const test::ReadOnlyKey gifClass(HKEY_CURRENT_USER, L"SOFTWARE\\Classes\\.gif");
    const test::ReadOnlyKey gifOpenWith(
        HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.gif\\OpenWithProgids");
    const test::ReadOnlyKey jpeg(HKEY_CLASSES_ROOT, L"PhotoViewer.FileAssoc.Jpeg");
    Click(form.Control(ids::kBtnPhotosApp));

    EXPECT_EQ(ErrorBoxText(),
              u"Failed to open the key HKEY_CURRENT_USER\\SOFTWARE\\Classes\\.gif: " + denied_ +
                  u"\r\nFailed to open the key HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                  u"Explorer\\FileExts\\.gif\\OpenWithProgids: " +
                  denied_ +
                  u"\r\nFailed to remove the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\PhotoViewer.FileAssoc.Jpeg: " +
                  denied_);
    EXPECT_TRUE(Events("open").empty());
    EXPECT_TRUE(Events("notify").empty());
    // Every other type went; GIF is still registered and the line says so.
    EXPECT_EQ(win::GetWindowTextOf(form.Control(ids::kLblState)),
              RegisteredNowText(FileTypeGroupSet::None().Set(FileTypeGroup::Gif)) +
                  u"; 0 of 6 ticked types open in the viewer");
    Registry reader(realRegistry_, RootKey::ClassesRoot, test::kReadView);
    EXPECT_FALSE(reader.OpenRegistryKeyForReading(u"\\PhotoViewer.FileAssoc.Png"));
}

}  // namespace
}  // namespace lumaret::main_form_test
