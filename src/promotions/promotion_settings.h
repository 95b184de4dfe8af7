// The promotion content: question texts, web addresses, and which step of the
// close-time rotation uses which. All of it lives in promotion_settings.cpp, so
// a distributor changes the content there without touching any logic.
#pragma once

#include <array>
#include <string>

namespace lumaret {

constexpr int kRotationSteps = 30;
constexpr int kRotationTextCount = 27;
constexpr int kRotationAddressCount = 26;
constexpr int kProductPageSiteCount = 10;

// A rotation step without a question (it opens its page at once).
constexpr int kNoText = -1;
// A rotation step whose page is the product page address, chosen by the
// running Windows version only after the user's Yes.
constexpr int kProductPageAddressIndex = -1;
// The rotation address that is also the slideshow software page.
constexpr int kSlideshowPageAddressIndex = 0;

// What one step of the rotation shows and opens.
struct RotationContent {
    int textIndex;     // into RotationTexts(), or kNoText
    int addressIndex;  // into RotationAddresses(), or kProductPageAddressIndex
};

const std::array<std::u16string, kRotationTextCount>& RotationTexts();
const std::array<std::u16string, kRotationAddressCount>& RotationAddresses();
// Step n (1 to 30) at index n - 1.
const std::array<RotationContent, kRotationSteps>& RotationContents();
// Site n (1 to 10) at index n - 1.
const std::array<std::u16string, kProductPageSiteCount>& ProductPageSites();

// The maker's slideshow software page: the banner's double click and rotation
// steps 1 and 2 open it.
const std::u16string& SlideshowPageAddress();

}  // namespace lumaret
