/*
 * Checks how a cache of decoded pictures finds, replaces and drops its entries under a byte
 * budget. Picture makes shared pixels of a known size and Key fills a complete lookup key from a
 * path alone, so a test spells out only the difference it is about. The budget test is one running
 * sequence: a Put or a successful Find also decides which picture counts as least recently used,
 * so its steps cannot be reordered or removed singly.
 */
#include "slideshow/picture_cache.h"

#include <memory>

#include <gtest/gtest.h>

namespace lumaret {
namespace {

// A picture of `kilobytes` KiB (256 pixels per KiB).
std::shared_ptr<const Pixels> Picture(int kilobytes) {
    // A pixel takes four bytes, so a row of 256 is 1 KiB and the height equals the size in KiB.
    return std::make_shared<const Pixels>(256, kilobytes, 0x102030);
}

DecodedPictureKey Key(const char16_t* path) {
    DecodedPictureKey key;
    key.path = path;
    key.fileSize = 1000;
    key.fileTime = 42;
    key.place.width = 731;
    key.place.height = 280;
    return key;
}

TEST(PictureCacheTest, APictureIsFoundOnlyForTheSameUnchangedFileAndPlace) {
    PictureCache cache(64 * 1024);
    const auto picture = Picture(4);
    cache.Put(Key(u"P\\a.jpg"), picture);
    EXPECT_EQ(cache.Find(Key(u"P\\a.jpg")), picture);
    EXPECT_EQ(cache.Find(Key(u"P\\b.jpg")), nullptr);

    struct Change {
        const char* what;
        void (*apply)(DecodedPictureKey&);
    };
    const Change changes[] = {
        {"file size", [](DecodedPictureKey& k) { k.fileSize = 1001; }},
        {"write time", [](DecodedPictureKey& k) { k.fileTime = 43; }},
        {"width", [](DecodedPictureKey& k) { k.place.width = 730; }},
        {"height", [](DecodedPictureKey& k) { k.place.height = 281; }},
        {"center", [](DecodedPictureKey& k) { k.place.scene.center = !k.place.scene.center; }},
        {"stretch", [](DecodedPictureKey& k) { k.place.scene.stretch = !k.place.scene.stretch; }},
        {"proportional", [](DecodedPictureKey& k) { k.place.scene.proportional = !k.place.scene.proportional; }},
        {"frame width", [](DecodedPictureKey& k) { k.place.scene.frameWidth = 2; }},
    };
    for (const Change& change : changes) {
        // A fresh key for each change, so that a single differing field must be enough for a miss.
        DecodedPictureKey key = Key(u"P\\a.jpg");
        change.apply(key);
        EXPECT_EQ(cache.Find(key), nullptr) << change.what;
    }
    // Colours and the background do not move the picture.
    DecodedPictureKey key = Key(u"P\\a.jpg");
    key.place.scene.frameColor = 0xFF0000;
    key.place.scene.bgMode = BgMode::Stretched;
    // Also shows that the failed lookups above left the entry in place.
    EXPECT_EQ(cache.Find(key), picture);
}

TEST(PictureCacheTest, TheBudgetKeepsTheMostRecentlyUsed) {
    PictureCache cache(12 * 1024);
    cache.Put(Key(u"a"), Picture(4));
    cache.Put(Key(u"b"), Picture(4));
    // 4 + 4 + 4 KiB reaches the budget of 12 exactly, which pushes nothing out yet.
    cache.Put(Key(u"c"), Picture(4));
    EXPECT_EQ(cache.Bytes(), 12u * 1024);
    ASSERT_NE(cache.Find(Key(u"a")), nullptr);  // a is now the most recent; b the oldest
    cache.Put(Key(u"d"), Picture(4));
    EXPECT_EQ(cache.Find(Key(u"b")), nullptr);
    EXPECT_NE(cache.Find(Key(u"a")), nullptr);
    EXPECT_NE(cache.Find(Key(u"c")), nullptr);
    EXPECT_NE(cache.Find(Key(u"d")), nullptr);
    EXPECT_EQ(cache.Bytes(), 12u * 1024);

    // The same file decoded again replaces its old picture.
    DecodedPictureKey wider = Key(u"a");
    wider.place.width = 1000;
    const auto larger = Picture(8);
    // Without the old 4 KiB picture of a, 8 KiB remain; 8 more would make 16, so c or d has to go
    // as well to stay within 12.
    cache.Put(wider, larger);
    EXPECT_EQ(cache.Find(wider), larger);
    EXPECT_EQ(cache.Find(Key(u"a")), nullptr);
    EXPECT_LE(cache.Bytes(), 12u * 1024);

    // Larger than the whole budget: not kept, and nothing else is pushed out for it.
    const std::size_t before = cache.Bytes();
    cache.Put(Key(u"huge"), Picture(13));
    EXPECT_EQ(cache.Find(Key(u"huge")), nullptr);
    EXPECT_EQ(cache.Bytes(), before);
}

}  // namespace
}  // namespace lumaret
