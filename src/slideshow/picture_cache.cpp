/*
 * Keeps decoded pictures in a list ordered by use, with at most one entry per path. Find moves a
 * match to the front; Put adds at the front and drops entries from the back until bytes_ fits the
 * budget.
 */
#include "slideshow/picture_cache.h"

#include <utility>

namespace lumaret {

namespace {

std::size_t BytesOf(const Pixels& picture) {
    return picture.data.size() * sizeof(Argb);
}

}  // namespace

// Background mode and colors are not compared, so changing them leaves kept pictures usable.
bool SamePlace(const PicturePlace& a, const PicturePlace& b) {
    return a.width == b.width && a.height == b.height && a.scene.center == b.scene.center &&
           a.scene.stretch == b.scene.stretch && a.scene.proportional == b.scene.proportional &&
           a.scene.frameWidth == b.scene.frameWidth;
}

std::shared_ptr<const Pixels> PictureCache::Find(const DecodedPictureKey& key) {
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->key.path != key.path) {
            continue;
        }
        if (entry->key.fileSize != key.fileSize || entry->key.fileTime != key.fileTime ||
            !SamePlace(entry->key.place, key.place)) {
            // The outdated entry stays, and counts towards bytes_, until Put replaces it or it is
            // dropped from the back.
            return nullptr;
        }
        entries_.splice(entries_.begin(), entries_, entry);
        return entries_.front().picture;
    }
    return nullptr;
}

void PictureCache::Put(const DecodedPictureKey& key, std::shared_ptr<const Pixels> picture) {
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->key.path == key.path) {
            Erase(entry);
            break;
        }
    }
    // The old entry is already gone here, so a null or oversized picture leaves its path with
    // none.
    if (!picture || BytesOf(*picture) > budget_) {
        return;
    }
    bytes_ += BytesOf(*picture);
    entries_.push_front(Entry{key, std::move(picture)});
    // Ends at the latest with the new entry alone, which fits.
    while (bytes_ > budget_) {
        Erase(std::prev(entries_.end()));
    }
}

void PictureCache::Erase(std::list<Entry>::iterator entry) {
    bytes_ -= BytesOf(*entry->picture);
    entries_.erase(entry);
}

}  // namespace lumaret
