/*
 * Checks the promotion rotation in three layers. The pure step function is called with stored
 * counters, and the step it yields is compared field by field. The runner is then driven through a
 * port that records questions and opened addresses, so that a counter goes in, prompts and
 * openings are observed, and the moved counter comes out. Last, loading and saving the counter are
 * exercised against an in-memory registry that can be told to fail. Both fixtures hold state that
 * builds up within one test, while googletest constructs a new fixture for each test.
 */
#include "promotions/rotation.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/utf.h"
#include "promotions/promotion_settings.h"
#include "registry/registry.h"
#include "registry_values.h"
#include "support/memory_backend.h"

namespace lumaret {
namespace {

using test::Dword;
using test::Sz;

// The load and save functions receive just the backend, not a path, so this constant has to match
// the key they use themselves. If the two differ, values seeded here are not found and the mask
// checks look at the wrong key.
constexpr char16_t kKey[] = u"Software\\Morvane\\Lumaret";

// Steps whose page is opened with kShowShow; the others use kShowHide. The per-step test and the
// full round both rely on this list, so a change to a step's flag has to be made here too.
bool Shown(int step) {
    return step == 25 || step == 28 || step == 29 || step == 30;
}

TEST(RotationStepTest, EveryStepOfTheRotation) {
    for (int step = 1; step <= kRotationSteps; ++step) {
        SCOPED_TRACE(step);
        // The function takes the stored counter, which is the number of the last step done.
        // Counter 0 therefore gives step 1, and counter 29 gives step 30.
        const RotationStep s = NextRotationStep(step - 1);
        EXPECT_EQ(s.step, step);
        // The last step stores 0 instead of 30, which makes the next close begin at step 1 again.
        EXPECT_EQ(s.counterAfter, step == 30 ? 0 : step);
        EXPECT_EQ(s.showCommand, Shown(step) ? kShowShow : kShowHide);
        if (step == 30) {
            EXPECT_EQ(s.kind, RotationStep::OpenAtOnce);
            EXPECT_TRUE(s.caption.empty());
            EXPECT_TRUE(s.text.empty());
        } else {
            EXPECT_EQ(s.kind, RotationStep::Prompt);
            EXPECT_EQ(ToUtf8(s.caption), step <= 2 ? "Offering" : "Product Orientation");
            EXPECT_FALSE(s.text.empty());
        }
        // These two steps carry no address of their own, because the product page is worked out by
        // a callback when the rotation runs.
        if (step == 3 || step == 4) {
            EXPECT_EQ(s.source, RotationStep::ProductPage);
            EXPECT_TRUE(s.address.empty());
        } else {
            EXPECT_EQ(s.source, RotationStep::Fixed);
            // Searching backwards from position 0 can match at the very start alone, so this is a
            // prefix test.
            EXPECT_EQ(s.address.rfind(u"https://www.morvane.example/", 0), 0u) << ToUtf8(s.address);
        }
    }
}

// Arguments are stored counters, one below the step they lead to: counters 14 and 15 are steps 15
// and 16, which share an address but not a text.
TEST(RotationStepTest, SharedTextsAndAddresses) {
    EXPECT_EQ(NextRotationStep(0).text, NextRotationStep(1).text);
    EXPECT_EQ(NextRotationStep(0).address, SlideshowPageAddress());
    EXPECT_EQ(NextRotationStep(1).address, SlideshowPageAddress());
    EXPECT_EQ(NextRotationStep(2).text, NextRotationStep(3).text);
    EXPECT_EQ(NextRotationStep(14).address, NextRotationStep(15).address);
    EXPECT_NE(NextRotationStep(14).text, NextRotationStep(15).text);

    // Otherwise every step has its own: 27 texts and 26 addresses in all.
    std::set<std::u16string> texts;
    std::set<std::u16string> addresses;
    for (int counter = 0; counter < kRotationSteps; ++counter) {
        const RotationStep s = NextRotationStep(counter);
        if (s.kind == RotationStep::Prompt)
            texts.insert(s.text);
        if (s.source == RotationStep::Fixed)
            addresses.insert(s.address);
    }
    // 29 of the 30 steps prompt. Steps 1 and 2 share a text, as do steps 3 and 4, which leaves 29
    // - 2 = 27.
    EXPECT_EQ(texts.size(), 27u);
    // 28 steps have a fixed address, since steps 3 and 4 have none. Steps 1 and 2 share one, as do
    // 15 and 16, which leaves 28 - 2 = 26.
    EXPECT_EQ(addresses.size(), 26u);
}

// Negative counters count as 0 and lead to step 1. A counter of 30 or more yields step 0, which
// does nothing but reset the counter to 0, so the close after it starts the round again. The two
// int32 limits are included because adding 1 to the largest value would overflow.
TEST(RotationStepTest, CounterOutsideTheRotation) {
    const struct {
        std::int32_t stored;
        int step;
        RotationStep::Kind kind;
        std::int32_t after;
    } cases[] = {
        {-1, 1, RotationStep::Prompt, 1},
        {-5, 1, RotationStep::Prompt, 1},
        {std::numeric_limits<std::int32_t>::min(), 1, RotationStep::Prompt, 1},
        {29, 30, RotationStep::OpenAtOnce, 0},
        {30, 0, RotationStep::Nothing, 0},
        {100, 0, RotationStep::Nothing, 0},
        {std::numeric_limits<std::int32_t>::max(), 0, RotationStep::Nothing, 0},
    };
    for (const auto& c : cases) {
        const RotationStep s = NextRotationStep(c.stored);
        EXPECT_EQ(s.step, c.step) << c.stored;
        EXPECT_EQ(s.kind, c.kind) << c.stored;
        EXPECT_EQ(s.counterAfter, c.after) << c.stored;
    }
    EXPECT_EQ(NextRotationStep(-5).text, NextRotationStep(0).text);
}

// The years on both sides are checked so that 2021 stays a single gap and does not become a
// cut-off.
TEST(RotationStepTest, NoPromotionsInTheYear2021) {
    EXPECT_FALSE(PromotionsRunThisYear(2021));
    EXPECT_TRUE(PromotionsRunThisYear(2020));
    EXPECT_TRUE(PromotionsRunThisYear(2022));
}

// Records what the rotation asks and opens, answering every question alike.
class RecordingPort : public PromotionPort {
public:
    explicit RecordingPort(bool answerYes) : answerYes_(answerYes) {}

    bool AskYesNo(const std::u16string& caption, const std::u16string& text) override {
        questions.push_back({caption, text});
        return answerYes_;
    }
    void OpenAddress(const std::u16string& address, int showCommand) override {
        opened.push_back({address, showCommand});
    }

    // Caption and text of each question, in the order asked.
    std::vector<std::pair<std::u16string, std::u16string>> questions;
    // Address and show flag of each opening, in order. A full round answered with yes is indexed
    // by step - 1.
    std::vector<std::pair<std::u16string, int>> opened;

private:
    bool answerYes_;
};

class RunRotationTest : public testing::Test {
protected:
    // Works on its own copy of the counter and returns the moved value, so a caller simulating
    // several closes must feed the result back in. If the rotation throws, the moved value is lost
    // with the copy.
    std::int32_t Run(std::int32_t counter, RecordingPort& port) {
        RunPromotionRotation(counter, port, [this] {
            ++productPageCalls;
            return std::u16string(u"https://www.morvane.example/pdf-creator/windows-10/");
        });
        return counter;
    }

    // Adds up over all runs within one test.
    int productPageCalls = 0;
};

TEST_F(RunRotationTest, FirstCloseOffersTheSlideshowSoftware) {
    RecordingPort no(false);
    EXPECT_EQ(Run(0, no), 1);
    ASSERT_EQ(no.questions.size(), 1u);
    EXPECT_EQ(ToUtf8(no.questions[0].first), "Offering");
    EXPECT_TRUE(no.opened.empty());

    RecordingPort yes(true);
    EXPECT_EQ(Run(0, yes), 1);
    ASSERT_EQ(yes.opened.size(), 1u);
    EXPECT_EQ(yes.opened[0].first, SlideshowPageAddress());
    EXPECT_EQ(yes.opened[0].second, kShowHide);
}

// The count is shared by both runs: it is still 0 after the no at step 3, so the 1 after step 4
// comes from the yes alone.
TEST_F(RunRotationTest, ProductPageIsWorkedOutOnlyAfterYes) {
    RecordingPort no(false);
    EXPECT_EQ(Run(2, no), 3);
    EXPECT_EQ(productPageCalls, 0);
    EXPECT_TRUE(no.opened.empty());

    RecordingPort yes(true);
    EXPECT_EQ(Run(3, yes), 4);
    EXPECT_EQ(productPageCalls, 1);
    ASSERT_EQ(yes.opened.size(), 1u);
    EXPECT_EQ(ToUtf8(yes.opened[0].first), "https://www.morvane.example/pdf-creator/windows-10/");
    EXPECT_EQ(yes.opened[0].second, kShowHide);
}

TEST_F(RunRotationTest, TheCounterHasMovedWhenTheProductPageFails) {
    RecordingPort yes(true);
    // A local counter is passed by reference instead of going through Run, because the value must
    // still be readable after the exception. It shows 4, so the next close goes on to step 5 and
    // does not repeat the failing one.
    std::int32_t counter = 3;
    EXPECT_THROW(RunPromotionRotation(counter, yes, []() -> std::u16string { throw std::runtime_error("no edition"); }),
                 std::runtime_error);
    EXPECT_EQ(counter, 4);
    EXPECT_TRUE(yes.opened.empty());
}

TEST_F(RunRotationTest, StepThirtyOpensWithoutAskingAndStartsOver) {
    RecordingPort port(false);
    EXPECT_EQ(Run(29, port), 0);
    EXPECT_TRUE(port.questions.empty());
    ASSERT_EQ(port.opened.size(), 1u);
    EXPECT_EQ(port.opened[0].first, NextRotationStep(29).address);
    EXPECT_EQ(port.opened[0].second, kShowShow);
}

TEST_F(RunRotationTest, StoredValueBeyondTheRotationDoesNothing) {
    RecordingPort port(true);
    EXPECT_EQ(Run(100, port), 0);
    EXPECT_TRUE(port.questions.empty());
    EXPECT_TRUE(port.opened.empty());
}

// Step 30 does not ask, which gives 29 questions, and it opens its page whatever the port would
// answer, which gives the single opening.
TEST_F(RunRotationTest, AFullRoundAnsweringNo) {
    RecordingPort port(false);
    std::int32_t counter = 0;
    for (int close = 1; close <= kRotationSteps; ++close)
        counter = Run(counter, port);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(port.questions.size(), 29u);
    EXPECT_EQ(port.opened.size(), 1u);
    EXPECT_EQ(productPageCalls, 0);
}

TEST_F(RunRotationTest, AFullRoundAnsweringYesUsesEachShowFlag) {
    RecordingPort port(true);
    std::int32_t counter = 0;
    for (int close = 1; close <= kRotationSteps; ++close)
        counter = Run(counter, port);
    // The loop below indexes by step, so the count is asserted first to stop the test before it
    // reads past the end.
    ASSERT_EQ(port.opened.size(), 30u);
    for (int step = 1; step <= kRotationSteps; ++step)
        EXPECT_EQ(port.opened[step - 1].second, Shown(step) ? kShowShow : kShowHide) << step;
    // Once for step 3 and once for step 4.
    EXPECT_EQ(productPageCalls, 2);
}

class RotationStoreTest : public testing::Test {
protected:
    // The masks with which the rotation key was opened or created.
    std::vector<AccessMask> KeyMasks() const {
        std::vector<AccessMask> masks;
        for (const BackendCallRecord& call : backend_.Calls()) {
            if ((call.kind == BackendCall::OpenKey || call.kind == BackendCall::CreateKey) &&
                call.root == RootKey::CurrentUser && ToUtf8(call.path) == ToUtf8(kKey)) {
                masks.push_back(call.mask);
            }
        }
        return masks;
    }

    MemoryRegistryBackend backend_;
};

TEST_F(RotationStoreTest, MissingKeyLoadsZeroWithoutCreatingIt) {
    EXPECT_EQ(LoadRotationCounter(backend_), 0);
    EXPECT_FALSE(backend_.KeyExists(RootKey::CurrentUser, kKey));
    for (AccessMask mask : KeyMasks())
        EXPECT_EQ(mask, kKeyRead);
    EXPECT_EQ(backend_.OpenHandleCount(), 0u);
}

TEST_F(RotationStoreTest, LoadsTheStoredCounterReadOnly) {
    backend_.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(29));
    EXPECT_EQ(LoadRotationCounter(backend_), 29);
    // The DWORD is read as a signed 32-bit number: 0xFFFFFFFB is 2^32 - 5, hence -5.
    backend_.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(0xFFFFFFFBu));
    EXPECT_EQ(LoadRotationCounter(backend_), -5);
    const std::vector<AccessMask> masks = KeyMasks();
    ASSERT_FALSE(masks.empty());
    for (AccessMask mask : masks)
        EXPECT_EQ(mask, kKeyRead);
    EXPECT_EQ(backend_.OpenHandleCount(), 0u);
}

TEST_F(RotationStoreTest, KeyWithoutTheValueLoadsZero) {
    backend_.Set(RootKey::CurrentUser, kKey, u"Other", Dword(7));
    EXPECT_EQ(LoadRotationCounter(backend_), 0);
}

TEST_F(RotationStoreTest, ValueOfAnotherTypeCountsAsMissing) {
    // The binary value holds the same four bytes as a little-endian DWORD of 1, so a load that
    // looked at the size and ignored the type would return 1 here.
    for (const RegValue& value :
         {Sz(u"12"), RegValue{ValueType::Binary, {1, 0, 0, 0}}, RegValue{ValueType::Qword, {1, 0, 0, 0, 0, 0, 0, 0}}}) {
        backend_.Set(RootKey::CurrentUser, kKey, u"Rotation", value);
        EXPECT_NO_THROW(EXPECT_EQ(LoadRotationCounter(backend_), 0));
    }
    // The next save puts a REG_DWORD in its place.
    EXPECT_TRUE(SaveRotationCounter(backend_, 1));
    EXPECT_EQ(backend_.Get(RootKey::CurrentUser, kKey, u"Rotation"), Dword(1));
    EXPECT_EQ(backend_.OpenHandleCount(), 0u);
}

// A key or value that is there but cannot be read does not start the
// rotation over: the load says so, and what is stored stays as it is.
TEST_F(RotationStoreTest, ACounterThatCannotBeReadIsNotTakenForMissing) {
    // Round 0 refuses the open, round 1 the query of the value, and round 2 turns the key into a
    // link. Each round has its own backend so that one failure cannot hide the next.
    for (int refused = 0; refused < 3; ++refused) {
        SCOPED_TRACE(refused);
        MemoryRegistryBackend backend;
        backend.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(12));
        if (refused == 0)
            backend.FailOpen(RootKey::CurrentUser, kKey);
        else if (refused == 1)
            backend.FailQueryValue(RootKey::CurrentUser, kKey, u"Rotation");
        else
            backend.MakeLink(RootKey::CurrentUser, kKey, RootKey::LocalMachine, u"SOFTWARE\\Scratch");
        // An empty optional does not compare equal to 0, which keeps this result apart from that
        // of a missing key or value.
        EXPECT_NO_THROW(EXPECT_EQ(LoadRotationCounter(backend), std::nullopt));
        EXPECT_EQ(backend.OpenHandleCount(), 0u);
    }
}

TEST_F(RotationStoreTest, SaveCreatesTheKeyAndWritesADword) {
    EXPECT_TRUE(SaveRotationCounter(backend_, 1));
    EXPECT_EQ(backend_.Get(RootKey::CurrentUser, kKey, u"Rotation"), Dword(1));
    EXPECT_TRUE(SaveRotationCounter(backend_, -3));
    EXPECT_EQ(backend_.Get(RootKey::CurrentUser, kKey, u"Rotation"), Dword(0xFFFFFFFDu));
    EXPECT_EQ(LoadRotationCounter(backend_), -3);
    // Full access in the default view, the 64-bit flag never added.
    bool created = false;
    for (const BackendCallRecord& call : backend_.Calls()) {
        if (call.kind == BackendCall::CreateKey && ToUtf8(call.path) == ToUtf8(kKey)) {
            created = true;
            EXPECT_EQ(call.mask, kKeyAllAccess);
        }
    }
    // Without this flag the mask check would pass unnoticed if no create call had been recorded.
    EXPECT_TRUE(created);
    EXPECT_EQ(backend_.OpenHandleCount(), 0u);
}

TEST_F(RotationStoreTest, FailingWriteIsReportedNotThrown) {
    backend_.Set(RootKey::CurrentUser, kKey, u"Rotation", Dword(4));
    backend_.FailSetValue(RootKey::CurrentUser, kKey, u"Rotation");
    // Starts as true so that the check below passes only if the save really returned false.
    bool saved = true;
    EXPECT_NO_THROW(saved = SaveRotationCounter(backend_, 5));
    EXPECT_FALSE(saved);
    // The failed save leaves the earlier counter in place, so the next load would still see 4.
    EXPECT_EQ(backend_.Get(RootKey::CurrentUser, kKey, u"Rotation"), Dword(4));
    EXPECT_EQ(backend_.OpenHandleCount(), 0u);
}

// Here the refusal comes before a value could be written: the save returns false without throwing,
// and no key is left behind.
TEST_F(RotationStoreTest, KeyThatCannotBeCreatedIsReported) {
    backend_.FailOpen(RootKey::CurrentUser, kKey);
    bool saved = true;
    EXPECT_NO_THROW(saved = SaveRotationCounter(backend_, 5));
    EXPECT_FALSE(saved);
    EXPECT_FALSE(backend_.KeyExists(RootKey::CurrentUser, kKey));
}

}  // namespace
}  // namespace lumaret
