// The banner's picture worker: one background thread that decodes the next
// picture while the current one shows, so the window's thread never waits on
// a decode. Each finished decode is announced by a message posted to the
// window; the window takes the result on its own thread. Only the result of
// the latest request is ever handed over: a newer request or Cancel voids
// the ones before, and a worker that is gone hands over nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "picture/picture_layout.h"
#include "picture/pixels.h"
#include "slideshow/folder_listing_win.h"

namespace lumaret::win {

// A picture file of a listed folder and the place it is decoded for. The job holds the folder open until it has been
// decoded or voided.
struct PictureJob {
    std::shared_ptr<const PictureFolder> folder;
    std::wstring name;  // the picture's name in `folder`
    std::wstring path;  // the folder's path, a backslash and the name: the picture as the banner knows it
    SceneSettings scene;
    int width = 0;
    int height = 0;
};

// Decodes a job on the worker's thread (which has initialised COM); nullopt
// for a file that cannot be read. An exception counts as nullopt.
using PictureDecoder = std::function<std::optional<Pixels>(const PictureJob& job)>;

// The decoder of the program: the picture, read from its listed folder, at the size of its place; nullopt without a
// folder.
std::optional<Pixels> DecodeForBanner(const PictureJob& job);

struct DecodedPicture {
    std::wstring path;
    std::optional<Pixels> pixels;  // nullopt: unreadable
};

class PictureWorker {
public:
    // Announces each result by posting `message` to `window`, its ticket in
    // wParam. The thread starts with the first request.
    PictureWorker(HWND window, UINT message, PictureDecoder decode);
    // Never waits for a decode: one still running finishes on its own thread,
    // which then ends without posting anything.
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    // Queues `job`, replacing a queued one that has not started, and voids
    // every earlier request. False when the thread could not be started.
    bool Request(PictureJob job);
    // Voids every request made so far.
    void Cancel();
    // Holds the decoding back until Go: requests are taken and queued, but
    // the thread is not started (nor COM entered, nor a codec loaded). The
    // program's start holds it until its window shows, so none of that
    // competes with the window's creation. Not held unless asked.
    void Hold();
    // Starts the thread for a request queued while held. False when it
    // cannot be started: that request is then void, for the caller to decode
    // itself.
    [[nodiscard]] bool Go();
    // On the posted message: the result for `ticket` when it is that of the
    // latest request and not taken yet; otherwise nullopt.
    std::optional<DecodedPicture> Take(WPARAM ticket);

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared);
    bool Start();

    std::shared_ptr<Shared> shared_;
    bool started_ = false;
    bool held_ = false;
};

}  // namespace lumaret::win
