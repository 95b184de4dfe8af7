// Pictures the banner has decoded, kept for their next turn: a small folder is
// decoded once for the banner's size instead of at every slide. A picture is
// found again only for the same file, unchanged (same size and write time),
// and the same place in the banner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "picture/picture_layout.h"
#include "picture/pixels.h"

namespace lumaret {

// The place a picture is decoded for: the banner's size and the settings that
// place the picture (center, stretch, proportional, frame width).
struct PicturePlace {
    SceneSettings scene;
    int width = 0;
    int height = 0;
};

bool SamePlace(const PicturePlace& a, const PicturePlace& b);

struct DecodedPictureKey {
    std::u16string path;
    std::uint64_t fileSize = 0;
    std::uint64_t fileTime = 0;  // the file's last write time
    PicturePlace place;
};

class PictureCache {
public:
    explicit PictureCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The picture kept for exactly this key (then the most recently used), or null.
    std::shared_ptr<const Pixels> Find(const DecodedPictureKey& key);
    // Keeps `picture` for `key` in place of whatever was kept for the same
    // file; the pictures used longest ago go when the budget is exceeded. A
    // picture larger than the whole budget is not kept.
    void Put(const DecodedPictureKey& key, std::shared_ptr<const Pixels> picture);
    std::size_t Bytes() const { return bytes_; }

private:
    struct Entry {
        DecodedPictureKey key;
        std::shared_ptr<const Pixels> picture;
    };
    void Erase(std::list<Entry>::iterator entry);

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::list<Entry> entries_;  // the most recently used first
};

}  // namespace lumaret
