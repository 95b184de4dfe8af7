// The close-time promotion rotation: 30 steps, one per close of the main
// window, whose position survives between runs as "Rotation" in the current
// user's registry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lumaret_version.h"
#include "registry/registry_backend.h"

namespace lumaret {

constexpr char16_t kRotationKeyPath[] = u"\\Software\\Morvane\\Lumaret";
constexpr char16_t kRotationValueName[] = u"Rotation";

// Show commands handed to the shell with an address.
constexpr int kShowHide = 0;  // SW_HIDE
constexpr int kShowShow = 5;  // SW_SHOW

// What one close does, decided from the counter alone.
struct RotationStep {
    enum Kind { Prompt, OpenAtOnce, Nothing };
    enum AddressSource { Fixed, ProductPage };

    int step = 0;                   // 1 to 30; 0 for a counter beyond the rotation
    std::int32_t counterAfter = 0;  // the counter to keep after this close
    Kind kind = Nothing;
    std::u16string caption;  // Prompt only
    std::u16string text;     // Prompt only
    AddressSource source = Fixed;
    std::u16string address;  // Fixed only; a ProductPage address is computed after the Yes
    int showCommand = kShowHide;
};

// The step that follows `counter`: a negative counter counts as 0, the step
// is counter + 1, and from step 30 on the counter starts over at 0.
RotationStep NextRotationStep(std::int32_t counter);

// The year this version was made: its rights notice ends in it, and the
// promotions keep quiet in it.
constexpr int kReleaseYear = LUMARET_RELEASE_YEAR;

// No prompt is shown, and the counter does not move, in the release year.
constexpr bool PromotionsRunThisYear(int year) {
    return year != kReleaseYear;
}

// What running a step needs from the window.
class PromotionPort {
public:
    virtual ~PromotionPort() = default;
    // A Yes/No question box without icon, modal to the main window; true on Yes.
    virtual bool AskYesNo(const std::u16string& caption, const std::u16string& text) = 0;
    // Opens `address` with the shell's "open" verb; the outcome is not looked at.
    virtual void OpenAddress(const std::u16string& address, int showCommand) = 0;
};

// Moves `counter` to the step after it, then runs that step; the counter has
// moved also when the step throws. `productPageAddress` is called only after
// a Yes on a product page step.
void RunPromotionRotation(std::int32_t& counter,
                          PromotionPort& port,
                          const std::function<std::u16string()>& productPageAddress);

// The stored counter; 0 when the key or value is missing, or the value is not
// a REG_DWORD (the next save replaces it); nullopt when the key or value may
// be there but cannot be read (access refused, a registry link), so that the
// rotation is left as it is rather than started over. Never throws.
std::optional<std::int32_t> LoadRotationCounter(RegistryBackend& backend);

// Stores the counter, creating the key when needed. False when the key cannot
// be opened or the write fails; never throws, so the close always goes ahead.
bool SaveRotationCounter(RegistryBackend& backend, std::int32_t counter);

}  // namespace lumaret
