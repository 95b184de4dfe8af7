// Pictures from files, resources and bitmaps as pixel buffers, for the banner
// and the splash. Raster formats come through the Windows Imaging Component,
// enhanced metafiles and metafiles through GDI.
// Photos come upright by their EXIF orientation. Nothing here throws: a file
// that cannot be read as a picture (damaged, hostile, too large) is a nullopt,
// and no file makes the loader allocate more than a sane limit.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "picture/picture_layout.h"
#include "picture/pixels.h"

namespace lumaret::win {

// The picture in `path` at its own size, chosen by its extension: ".emf" and
// ".wmf" are played by GDI, everything else is decoded by the imaging codecs.
std::optional<Pixels> LoadPictureFile(const std::wstring& path) noexcept;

// Decoded for showing in a banner of width x height with the scene settings `scene` (picture mode and frame):
// never more pixels than the picture's place in the scene needs (see PlacePicture in slideshow/picture_layout.h),
// upright by its EXIF orientation. Never throws: any failure (damaged, hostile, too large, unreadable) is a nullopt.
// Safe to call on a worker thread that has initialised COM (CoInitializeEx) itself.
std::optional<Pixels> LoadPictureFile(const std::wstring& path,
                                      const SceneSettings& scene,
                                      int width,
                                      int height) noexcept;

// The picture `name` of the open `folder`, opened by its name inside that folder, decoded as the call above decodes
// a path.
std::optional<Pixels> LoadPictureInFolder(HANDLE folder,
                                          const std::wstring& name,
                                          const SceneSettings& scene,
                                          int width,
                                          int height) noexcept;

// A picture file held in memory (JPEG, PNG, bitmap, ...), at its own size.
std::optional<Pixels> LoadPictureFromMemory(const void* data, size_t size) noexcept;

// An RCDATA resource of `module` holding a picture file.
std::optional<Pixels> LoadPictureResource(HMODULE module, const wchar_t* name);

// A BITMAP resource of `module`: read by the system without a picture codec.
std::optional<Pixels> LoadBitmapResource(HMODULE module, const wchar_t* name);

// The pixels of a device-dependent bitmap (for instance a screen snapshot).
std::optional<Pixels> PixelsFromBitmap(HBITMAP bitmap);

}  // namespace lumaret::win
