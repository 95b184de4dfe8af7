#include "slideshow/picture_worker_win.h"

#include <objbase.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "win/com_entry_points.h"

namespace lumaret::win {

namespace {

// Tickets are unique in the process, so a message of a worker that is gone
// never matches a request of another one on the same window.
WPARAM NewTicket() {
    static std::atomic<WPARAM> last{0};
    return ++last;
}

}  // namespace

std::optional<Pixels> DecodeForBanner(const PictureJob& job) {
    if (!job.folder)
        return std::nullopt;
    return LoadPictureFile(*job.folder, job.name, job.scene, job.width, job.height);
}

// What the window's thread and the worker's thread share. The worker's thread
// keeps it alive, so the PictureWorker may go while a decode runs.
struct PictureWorker::Shared {
    std::mutex lock;
    std::condition_variable wake;
    HWND window;
    UINT message;
    PictureDecoder decode;
    bool closed = false;
    WPARAM latest = 0;  // the ticket of the latest request
    std::optional<std::pair<WPARAM, PictureJob>> queued;
    std::optional<std::pair<WPARAM, DecodedPicture>> done;
};

PictureWorker::PictureWorker(HWND window, UINT message, PictureDecoder decode) : shared_(std::make_shared<Shared>()) {
    shared_->window = window;
    shared_->message = message;
    shared_->decode = std::move(decode);
}

PictureWorker::~PictureWorker() {
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->closed = true;
        shared_->queued.reset();
        shared_->done.reset();
    }
    shared_->wake.notify_all();
}

bool PictureWorker::Start() {
    if (started_)
        return true;
    try {
        std::thread(Run, shared_).detach();
    } catch (const std::system_error&) {
        return false;
    }
    started_ = true;
    return true;
}

bool PictureWorker::Request(PictureJob job) {
    if (!held_ && !Start())
        return false;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        shared_->latest = NewTicket();
        shared_->queued.emplace(shared_->latest, std::move(job));
        shared_->done.reset();
    }
    shared_->wake.notify_all();
    return true;
}

void PictureWorker::Hold() {
    held_ = true;
}

bool PictureWorker::Go() {
    held_ = false;
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        queued = shared_->queued.has_value();
    }
    if (!queued || Start())
        return true;
    // The request waiting for the thread is void: its caller decodes it.
    Cancel();
    return false;
}

void PictureWorker::Cancel() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->latest = NewTicket();
    shared_->queued.reset();
    shared_->done.reset();
}

std::optional<DecodedPicture> PictureWorker::Take(WPARAM ticket) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (!shared_->done || shared_->done->first != ticket || ticket != shared_->latest)
        return std::nullopt;
    DecodedPicture picture = std::move(shared_->done->second);
    shared_->done.reset();
    return picture;
}

void PictureWorker::Run(std::shared_ptr<Shared> shared) {
    const HRESULT com = com::InitializeEx(COINIT_MULTITHREADED);
    for (;;) {
        std::pair<WPARAM, PictureJob> job;
        {
            std::unique_lock<std::mutex> guard(shared->lock);
            shared->wake.wait(guard, [&] { return shared->closed || shared->queued; });
            if (shared->closed)
                break;
            job = std::move(*shared->queued);
            shared->queued.reset();
        }
        // Damaged and hostile files must not end the thread: whatever goes
        // wrong, the picture is unreadable.
        std::optional<Pixels> pixels;
        try {
            pixels = shared->decode(job.second);
        } catch (...) {
            pixels.reset();
        }
        std::lock_guard<std::mutex> guard(shared->lock);
        if (shared->closed)
            break;
        if (job.first != shared->latest)
            continue;  // voided while it was decoded
        shared->done.emplace(job.first, DecodedPicture{std::move(job.second.path), std::move(pixels)});
        // Posted under the lock: once the owner has closed, nothing is posted.
        PostMessageW(shared->window, shared->message, job.first, 0);
    }
    if (SUCCEEDED(com))
        com::Uninitialize();
}

}  // namespace lumaret::win
