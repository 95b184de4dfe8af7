// The promotion content. Every address stays under the maker's own domain.
#include "promotions/promotion_settings.h"

namespace lumaret {

namespace {

// Which question and which address each step of the close-time rotation uses.
constexpr std::array<RotationContent, kRotationSteps> kContents = {{
    // step: {text, address}
    /*  1 */ {0, kSlideshowPageAddressIndex},
    /*  2 */ {0, kSlideshowPageAddressIndex},
    /*  3 */ {1, kProductPageAddressIndex},
    /*  4 */ {1, kProductPageAddressIndex},
    /*  5 */ {2, 1},
    /*  6 */ {3, 2},
    /*  7 */ {4, 3},
    /*  8 */ {5, 4},
    /*  9 */ {6, 5},
    /* 10 */ {7, 6},
    /* 11 */ {8, 7},
    /* 12 */ {9, 8},
    /* 13 */ {10, 9},
    /* 14 */ {11, 10},
    /* 15 */ {12, 11},
    /* 16 */ {13, 11},
    /* 17 */ {14, 12},
    /* 18 */ {15, 13},
    /* 19 */ {16, 14},
    /* 20 */ {17, 15},
    /* 21 */ {18, 16},
    /* 22 */ {19, 17},
    /* 23 */ {20, 18},
    /* 24 */ {21, 19},
    /* 25 */ {22, 20},
    /* 26 */ {23, 21},
    /* 27 */ {24, 22},
    /* 28 */ {25, 23},
    /* 29 */ {26, 24},
    /* 30 */ {kNoText, 25},
}};

// Checks the table while compiling, so a mistyped index stops the build instead of reading outside
// a list at run time. Both markers are -1 and count as valid, which makes the accepted ranges -1
// to 26 for texts and -1 to 25 for addresses. It cannot tell whether a question and an address
// belong together: a row pairing one product's question with another's page passes.
constexpr bool ContentsInRange() {
    for (const RotationContent& c : kContents) {
        // kNoText is the lowest accepted value, since step 30 carries it. An index of 27 is
        // refused: with 27 questions the last one is at 26.
        if (c.textIndex < kNoText || c.textIndex >= kRotationTextCount)
            return false;
        // Steps 3 and 4 carry -1 here. NextRotationStep() tests for that marker before it indexes
        // RotationAddresses(); without the test, the cast to std::size_t would turn -1 into a huge
        // index.
        if (c.addressIndex < kProductPageAddressIndex || c.addressIndex >= kRotationAddressCount)
            return false;
    }
    return true;
}
// A new question or address needs its count in the header raised along with the list. A row left
// out of kContents goes unnoticed here, because the missing element becomes {0, 0}, which is in
// range.
static_assert(ContentsInRange(), "a rotation step points outside the text or address list");

}  // namespace

// A question's position is the textIndex that kContents refers to, so inserting or moving one
// shifts the others and the table must follow. Text and address numbers do not run in parallel:
// question 1 has no entry in RotationAddresses(), and questions 12 and 13 share address 11. Step
// 17 is therefore {14, 12}, the Text Finder question and its page.
const std::array<std::u16string, kRotationTextCount>& RotationTexts() {
    // Built once, on the first call, even when several threads arrive together, and kept until the
    // program ends, so callers may hold on to the reference. One string too many does not compile;
    // one too few leaves an empty string at the end.
    static const std::array<std::u16string, kRotationTextCount> texts = {
        // 0: steps 1 and 2
        u"Would you like to see Morvane Slideshow Maker, which turns your photos into a slideshow with animated "
        u"transitions?",
        // 1: steps 3 and 4
        u"Would you like to try Morvane PDF Creator, which turns any document into a PDF?",
        u"Would you like to try Morvane PDF Editor, which lets you change the text and pictures of a PDF?",
        u"Would you like to try Morvane PDF Merger, which joins several PDF files into one?",
        u"Would you like to try Morvane PDF Splitter, which splits a PDF into smaller files?",
        u"Would you like to try Morvane PDF to Word, which turns a PDF into a document you can edit?",
        u"Would you like to try Morvane PDF to Spreadsheet, which turns the tables of a PDF into a spreadsheet?",
        u"Would you like to try Morvane PDF Compressor, which makes PDF files small enough for e-mail?",
        u"Would you like to try Morvane PDF Protector, which locks a PDF with a password?",
        u"Would you like to try Morvane PDF Unlocker, which removes the password from a PDF you own?",
        u"Would you like to try Morvane PDF to Image, which saves each page of a PDF as a picture?",
        u"Would you like to try Morvane Image to PDF, which turns your photos and scans into one PDF?",
        // 12 and 13: steps 15 and 16, one product page
        u"Would you like to try Morvane PDF Reader, a small and fast reader for PDF files?",
        u"Would you like to open PDF files faster? Try the free Morvane PDF Reader.",
        u"Would you like to try Morvane PDF Text Finder, which makes the text of scanned PDFs searchable?",
        u"Would you like to try Morvane PDF Signer, which lets you sign PDF documents on screen?",
        u"Would you like to try Morvane PDF Form Filler, which lets you fill in PDF forms on screen?",
        u"Would you like to try Morvane PDF Watermark, which stamps a text or a logo on each page of a PDF?",
        u"Would you like to try Morvane PDF Page Organizer, which reorders, rotates and deletes pages of a PDF?",
        u"Would you like to try Morvane PDF Compare, which shows what changed between two PDF files?",
        u"Would you like to try Morvane PDF Printer, which adds a printer that saves to PDF?",
        u"Would you like to try Morvane PDF to eBook, which turns a PDF into an e-book for your reader?",
        u"Would you like to see Morvane PDF Suite, with all our PDF tools in one package?",
        u"Would you like to try Morvane Photo Resizer, which makes many pictures smaller at once?",
        u"Would you like to try Morvane Screen Capture, which saves any part of your screen as a picture?",
        u"Would you like to try Morvane Video Converter, which converts videos between the common formats?",
        u"Would you like to try Morvane Photo Recovery, which brings back deleted pictures from cards and disks?",
    };
    return texts;
}

// The addressIndex column of kContents counts into this list, so its order is bound to the table
// just as the order of the questions is. The PDF creator's page is absent because it comes from
// ProductPageSites(). Entry 0 has a second reader, SlideshowPageAddress(), so whatever stands
// first here is also what that function returns.
const std::array<std::u16string, kRotationAddressCount>& RotationAddresses() {
    static const std::array<std::u16string, kRotationAddressCount> addresses = {
        u"https://www.morvane.example/slideshow-maker/",     // 0: steps 1 and 2, and the banner
        u"https://www.morvane.example/pdf-editor/",          // 1: step 5
        u"https://www.morvane.example/pdf-merger/",          // 2: step 6
        u"https://www.morvane.example/pdf-splitter/",        // 3: step 7
        u"https://www.morvane.example/pdf-to-word/",         // 4: step 8
        u"https://www.morvane.example/pdf-to-spreadsheet/",  // 5: step 9
        u"https://www.morvane.example/pdf-compressor/",      // 6: step 10
        u"https://www.morvane.example/pdf-protector/",       // 7: step 11
        u"https://www.morvane.example/pdf-unlocker/",        // 8: step 12
        u"https://www.morvane.example/pdf-to-image/",        // 9: step 13
        u"https://www.morvane.example/image-to-pdf/",        // 10: step 14
        u"https://www.morvane.example/pdf-reader/",          // 11: steps 15 and 16
        u"https://www.morvane.example/pdf-text-finder/",     // 12: step 17
        u"https://www.morvane.example/pdf-signer/",          // 13: step 18
        u"https://www.morvane.example/pdf-form-filler/",     // 14: step 19
        u"https://www.morvane.example/pdf-watermark/",       // 15: step 20
        u"https://www.morvane.example/pdf-page-organizer/",  // 16: step 21
        u"https://www.morvane.example/pdf-compare/",         // 17: step 22
        u"https://www.morvane.example/pdf-printer/",         // 18: step 23
        u"https://www.morvane.example/pdf-to-ebook/",        // 19: step 24
        u"https://www.morvane.example/pdf-suite/",           // 20: step 25
        u"https://www.morvane.example/photo-resizer/",       // 21: step 26
        u"https://www.morvane.example/screen-capture/",      // 22: step 27
        u"https://www.morvane.example/video-converter/",     // 23: step 28
        u"https://www.morvane.example/photo-recovery/",      // 24: step 29
        u"https://www.morvane.example/products/",            // 25: step 30, opened without a question
    };
    return addresses;
}

// Hands out the table itself, without a copy. Step 25, for example, is at index 24 and holds {22,
// 20}: the PDF Suite question and the PDF Suite page.
const std::array<RotationContent, kRotationSteps>& RotationContents() {
    return kContents;
}

// The order is an agreement with ProductPageSite(), which returns these numbers as literals. NT
// 6.1 without the server flag gives 5, ProductPageAddress() subtracts 1, and index 4 is the
// Windows 7 page. An address can be edited freely, but moving a row sends another Windows to it
// unless the numbers in ProductPageSite() move as well.
const std::array<std::u16string, kProductPageSiteCount>& ProductPageSites() {
    // The PDF creator's download page, one per kind of Windows.
    static const std::array<std::u16string, kProductPageSiteCount> sites = {
        u"https://www.morvane.example/pdf-creator/",                 // 1: any other Windows
        u"https://www.morvane.example/pdf-creator/windows-server/",  // 2: server editions
        u"https://www.morvane.example/pdf-creator/windows-xp/",      // 3: XP and Server 2003
        u"https://www.morvane.example/pdf-creator/windows-vista/",   // 4: Vista and Server 2008
        u"https://www.morvane.example/pdf-creator/windows-7/",       // 5: Windows 7
        u"https://www.morvane.example/pdf-creator/windows-8/",       // 6
        u"https://www.morvane.example/pdf-creator/windows-8-1/",     // 7
        u"https://www.morvane.example/pdf-creator/windows-10/",      // 8
        u"https://www.morvane.example/pdf-creator/windows-11/",      // 9
        u"https://www.morvane.example/pdf-creator/classic/",         // 10: Windows 9x and 3.11
    };
    return sites;
}

// Reads the rotation's own entry instead of keeping a second copy, so this page and the one opened
// by steps 1 and 2 cannot drift apart.
const std::u16string& SlideshowPageAddress() {
    return RotationAddresses()[kSlideshowPageAddressIndex];
}

}  // namespace lumaret
