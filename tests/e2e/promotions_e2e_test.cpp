// The close-time promotion through the real program: the prompt the first
// close shows, the counter it leaves in the current user's registry, step 30
// passing without a prompt, and a "Rotation" of the wrong type that must not
// spoil the window. The registry is read with advapi32 directly.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "base/utf.h"
#include "e2e/driver.h"
#include "e2e/e2e_helpers.h"
#include "e2e/registry_probe.h"
#include "promotions/promotion_settings.h"
#include "registry/registry.h"
#include "registry_values.h"

namespace lumaret::e2e {
namespace {

using test::Dword;

constexpr char16_t kKey[] = u"Software\\Morvane\\Lumaret";
constexpr char16_t kValue[] = u"Rotation";

// The year of the machine's clock, which the program reads as well. The
// rotation runs in every year but the release year, which lies in the past.
std::wstring ThisYear() {
    SYSTEMTIME today = {};
    GetLocalTime(&today);
    return std::to_wstring(today.wYear);
}

bool WriteRotationDword(DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Morvane\\Lumaret", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG status =
        RegSetValueExW(key, L"Rotation", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Each test starts from a current user the program has never seen, in a
// program folder of its own.
class PromotionE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ProgramUnderTest().empty()) << "LUMARET_EXE is not set";
        RemoveRegistryTree(RootKey::CurrentUser, kKey);
    }

    void TearDown() override {
        app_.reset();
        folder_.reset();
        RemoveRegistryTree(RootKey::CurrentUser, kKey);
    }

    void Start(bool withPhotos) {
        FolderSetup setup;
        setup.photos = withPhotos;
        folder_ = std::make_unique<ProgramFolder>(CurrentTestName(), setup);
        ASSERT_TRUE(folder_->Ok()) << Narrow(folder_->Error());
        ASSERT_NE(ThisYear(), L"2021") << "the rotation does not run in the release year";
        app_ = std::make_unique<RunningApp>(folder_->Exe(), LaunchOptions{L"/nosplash"});
        ASSERT_TRUE(app_->Started()) << Narrow(app_->Error());
        ASSERT_NE(app_->WaitForMainWindow(), nullptr) << "the main window did not appear";
    }

    // Clicks Exit and expects the first prompt of the rotation: "Offering",
    // with Yes and No and no icon. Answers No and waits for the end.
    void CloseThroughTheFirstPrompt() {
        ASSERT_TRUE(app_->Click(ids::kBtnExit));
        const std::optional<Box> box = app_->WaitForBox();
        ASSERT_TRUE(box.has_value()) << "no prompt at the close";
        const RegText prompt = RotationTexts()[0];
        EXPECT_TRUE(BoxShows(*box, {L"Offering", std::wstring(prompt.begin(), prompt.end()), {IDYES, IDNO}, false}));
        EXPECT_EQ(GetWindow(box->window, GW_OWNER), app_->MainWindow()) << "the prompt belongs to the main window";
        ASSERT_TRUE(app_->Answer(*box, IDNO));
        bool exited = false;
        const std::vector<Box> later = app_->WaitForExitAnswering(AnswerToClose, kExitTimeout, &exited);
        EXPECT_TRUE(exited) << "the program did not end after the prompt";
        EXPECT_TRUE(later.empty()) << "another box after the prompt: " << Narrow(later[0].text);
    }

    std::optional<RegValue> Stored() const { return ReadRegistryValue(RootKey::CurrentUser, kKey, kValue); }

    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<RunningApp> app_;
};

TEST_F(PromotionE2eTest, FirstCloseOffersAndAnsweringNoStoresOne) {
    Start(false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(Stored()) << "the counter was written before the close";
    CloseThroughTheFirstPrompt();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Stored(), Dword(1));
}

// Step 30 opens its page without asking; the rotation then starts over.
TEST_F(PromotionE2eTest, AStored29ClosesWithoutAPromptAndStoresZero) {
    ASSERT_TRUE(WriteRotationDword(29));
    Start(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app_->Click(ids::kBtnExit));
    bool exited = false;
    const std::vector<Box> boxes = app_->WaitForExitAnswering(AnswerToClose, kExitTimeout, &exited);
    EXPECT_TRUE(exited) << "the program did not end";
    EXPECT_TRUE(boxes.empty()) << "a box at the close: " << Narrow(boxes[0].caption);
    EXPECT_EQ(Stored(), Dword(0));
}

// A "Rotation" of another type is taken as no counter at all: the window
// comes up whole and without an error box (the banner set up from "Photos",
// the year on the bottom label), the close shows the first prompt, and the
// value is replaced by a REG_DWORD.
TEST_F(PromotionE2eTest, ARotationOfAnotherTypeStillGivesAWholeWindowAndTheFirstPrompt) {
    ASSERT_TRUE(WriteRegistryText(RootKey::CurrentUser, kKey, kValue, u"12"));
    Start(true);
    ASSERT_FALSE(HasFatalFailure());

    const std::vector<Box> atStart = app_->Boxes();
    EXPECT_TRUE(atStart.empty()) << "a box at the start: " << Narrow(atStart[0].text);
    EXPECT_TRUE(app_->IsVisible(ids::kPicShow));
    EXPECT_TRUE(IsWindowEnabled(app_->Control(ids::kPicShow))) << "the banner was not set up";
    const std::wstring notice = app_->ControlText(ids::kLblBottom);
    EXPECT_NE(notice.find(ThisYear()), std::wstring::npos) << Narrow(notice);
    EXPECT_EQ(notice.find(L"2021"), std::wstring::npos) << Narrow(notice);

    CloseThroughTheFirstPrompt();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Stored(), Dword(1));
}

}  // namespace
}  // namespace lumaret::e2e
