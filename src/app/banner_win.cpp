/*
 * Joins the slideshow driver, the picture component, the settings panel and a decoding worker, and
 * feeds them the main window's timer and messages. The driver asks for a picture through
 * RequestPicture, which answers from the decoded pictures kept, through the worker or by decoding
 * on the spot; the outcome reaches the driver through PictureDecoded. A worker's result arrives as
 * a window message, so the main window must pass its messages to OnMessage. Between these steps
 * requested_ and decodedFor_ hold the latest request and its key. Create has to succeed before
 * SetUp enables the component and starts the driver.
 */
#include "app/banner.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "app/control_ids.h"
#include "picture/picture_loader_win.h"
#include "promotions/promotion_settings.h"
#include "slideshow/folder_listing_win.h"
#include "slideshow/image_folder.h"
#include "slideshow/slide_timer.h"
#include "win/dpi.h"
#include "win/wide_text.h"

namespace lumaret {

namespace {

using namespace ids;

constexpr COLORREF kClGray = RGB(0x80, 0x80, 0x80);

// Room for some ten pictures of the banner's size.
constexpr std::size_t kDecodedPictureBudget = 8u << 20;

// Resource names of the pictures stored with the program.
constexpr wchar_t kBackgroundResource[] = L"BANNER_BACKGROUND";

}  // namespace

// An empty `decode` falls back to win::DecodeForBanner. The driver and the panel are given this
// object to call back on.
Banner::Banner(DialogPort& dialogs, RandomSource& random, StatusWriter writeStatus, win::PictureDecoder decode)
    : dialogs_(dialogs),
      writeStatus_(std::move(writeStatus)),
      decode_(decode ? std::move(decode) : win::PictureDecoder(win::DecodeForBanner)),
      driver_(*this, *this, random),
      picShow_(),
      panel_(picShow_, dialogs, *this),
      decoded_(kDecodedPictureBudget) {}

Banner::~Banner() {
    // A decode still running ends on its own; its picture reaches nobody.
    worker_.reset();
    // A size change from here on would reach PlacementChanged and could ask for a new decode, now
    // on this thread since the worker is gone.
    picShow_.OnResize = nullptr;
    if (mainWindow_)
        KillTimer(mainWindow_, kSlideTimerId);
    // Cleared before StopTransition, so that ending a running transition cannot call into the
    // driver or the panel during destruction.
    picShow_.OnStart = nullptr;
    picShow_.OnStop = nullptr;
    picShow_.OnProgress = nullptr;
    picShow_.OnDblClick = nullptr;
    picShow_.StopTransition();
}

// Returns false when the component's window cannot be made. ready_ then stays false and there is
// no worker, so OnMessage acts on neither the timer nor the panel's messages.
bool Banner::Create(const BannerPlacement& placement) {
    mainWindow_ = placement.mainWindow;
    panel_.Place(mainWindow_, SettingsPages{placement.transitionPage, placement.layoutPage, placement.imagesPage});

    const int dpi = placement.dpi;
    const RECT& r = placement.picShow;
    if (!picShow_.Create(mainWindow_, kPicShow, win::Scale(r.left, dpi), win::Scale(r.top, dpi),
                         win::Scale(r.right - r.left, dpi), win::Scale(r.bottom - r.top, dpi)))
        return false;
    // The component as the window is designed.
    if (auto tile = win::LoadBitmapResource(GetModuleHandleW(nullptr), kBackgroundResource))
        picShow_.SetBgPicture(std::make_shared<const Pixels>(std::move(*tile)));
    picShow_.SetColor(RGB(0, 0, 0));
    picShow_.SetBgMode(BgMode::Tiled);
    picShow_.SetCenter(true);
    picShow_.SetStretch(false);
    picShow_.SetProportional(true);
    picShow_.SetFrameWidth(1);
    picShow_.SetFrameColor(kClGray);
    picShow_.SetStyle(0);
    picShow_.SetStep(1);
    picShow_.SetDelay(25);
    picShow_.SetExactTiming(true);
    picShow_.SetThreaded(true);
    picShow_.SetOverDraw(true);
    picShow_.SetManual(false);
    picShow_.SetReverse(false);
    // Set only after the component is made and configured, so none of the steps above calls back
    // into the driver or the panel.
    picShow_.OnStart = [this] { PicShowStart(); };
    picShow_.OnStop = [this] { PicShowStop(); };
    picShow_.OnProgress = [this] { PicShowProgress(); };
    picShow_.OnDblClick = [this] { PicShowDblClick(); };
    picShow_.OnResize = [this] { PlacementChanged(); };
    // Disabled until SetUp. Enabled() reads this window state, so ReloadAfterRestore does nothing
    // until then.
    EnableWindow(picShow_.Handle(), FALSE);
    worker_ = std::make_unique<win::PictureWorker>(mainWindow_, kMsgPictureDecoded, decode_);
    // A held worker waits for ReleasePictures, which lets it go.
    if (placement.holdPictures)
        worker_->Hold();

    // With another timing the caller makes the panel later, through CreateSettingsPanel.
    if (placement.settingsPanel == PanelTiming::kWithComponent)
        CreateSettingsPanel(dpi, placement.font);
    ready_ = true;
    return true;
}

void Banner::CreateSettingsPanel(int dpi, HFONT font) {
    panel_.Create(dpi, font);
}

void Banner::LayOut(int dpi, HFONT font) {
    panel_.LayOut(dpi, font);
}

void Banner::PlaceSettingsPages(const SettingsPages& pages) {
    panel_.Place(mainWindow_, pages);
}

// Lets a held worker start. If Go fails while the driver still waits for a picture, that picture
// is decoded here on the calling thread, so the driver gets its answer.
void Banner::ReleasePictures() {
    if (worker_ && !worker_->Go() && driver_.Decoding()) {
        // A copy, because PictureDecoded may lead the driver to its next RequestPicture, which
        // overwrites requested_ while the path is still in use.
        const PictureRequest picture = requested_;
        driver_.PictureDecoded(picture.path, DecodeHere(picture));
    }
}

void Banner::SetUp(const std::u16string& photosFolder) {
    // Enabled before the driver runs, so that a SetComponentEnabled call from the driver has the
    // last word.
    EnableWindow(picShow_.Handle(), TRUE);
    panel_.ListStylesWhenMade();
    driver_.SetUp(photosFolder);
}

void Banner::ReloadAfterRestore(const std::u16string& imagesFolder) {
    if (!Enabled())
        return;
    driver_.ReloadAfterRestore(imagesFolder);
}

bool Banner::Enabled() const {
    return picShow_.Handle() && IsWindowEnabled(picShow_.Handle());
}

// Returns true, with *result set, for a message that is used up here. A decoded picture is
// accepted even before ready_ is set, since TakeDecodedPicture checks for the worker itself.
bool Banner::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == kMsgPictureDecoded) {
        TakeDecodedPicture(wParam);
        *result = 0;
        return true;
    }
    if (!ready_)
        return false;
    if (message == WM_TIMER && wParam == kSlideTimerId) {
        TimerTimer();
        *result = 0;
        return true;
    }
    if (panel_.OnMessage(message, wParam, lParam)) {
        *result = 0;
        return true;
    }
    return false;
}

void Banner::TimerTimer() {
    driver_.ShowNextSlide();
}

void Banner::PicShowStart() {
    driver_.PicShowStart();
}

void Banner::PicShowStop() {
    driver_.PicShowStop();
}

void Banner::PicShowProgress() {
    panel_.ShowProgress();
}

void Banner::PicShowDblClick() {
    dialogs_.ShellOpen(mainWindow_, SlideshowPageAddress(), SW_SHOW);
}

void Banner::SetStatusText(int panel, const std::u16string& text) {
    if (writeStatus_)
        writeStatus_(panel, text);
}

void Banner::ShowEmptyFolderWarning(const std::u16string& text) {
    dialogs_.WarningDialog(text);
}

void Banner::SetSlideTimer(bool on) {
    if (!mainWindow_)
        return;
    // SetTimer with an id already in use on the window replaces that timer, so switching on twice
    // leaves one timer whose wait starts over.
    if (on)
        SetTimer(mainWindow_, kSlideTimerId, static_cast<UINT>(timerInterval_), nullptr);
    else
        KillTimer(mainWindow_, kSlideTimerId);
}

void Banner::SetComponentEnabled(bool enabled) {
    EnableWindow(picShow_.Handle(), enabled);
}

bool Banner::ProgressAutomatic() const {
    return panel_.ProgressAutomatic();
}

bool Banner::TransitionRunning() const {
    return picShow_.TransitionRunning();
}

void Banner::StopTransition() {
    picShow_.StopTransition();
}

void Banner::StartTransition() {
    picShow_.StartTransition();
}

int Banner::StyleCount() const {
    return panel_.StyleCount();
}

void Banner::SelectStyle(int item) {
    panel_.SelectStyle(item);
}

bool Banner::FolderExists(const std::u16string& folder) {
    return win::FolderExists(win::ToWide(folder));
}

// The opened folder travels with its listing, so that a later request can carry it back to JobFor
// and KeyFor. A folder that cannot be opened gives an empty listing.
FolderListing Banner::ListFolder(const std::u16string& folder) {
    const auto opened = win::PictureFolder::Open(win::ToWide(folder));
    if (!opened)
        return {};
    return FolderListing{opened->List(), opened};
}

win::PictureJob Banner::JobFor(const PictureRequest& picture, const PicturePlace& place) {
    // The folders of the listings are those ListFolder made.
    return win::PictureJob{std::dynamic_pointer_cast<const win::PictureFolder>(picture.folder),
                           win::ToWide(picture.name),
                           win::ToWide(picture.path),
                           place.scene,
                           place.width,
                           place.height};
}

// Decodes on the calling thread and shows the picture. On failure it returns false and leaves the
// component's present picture alone; telling the driver is left to the caller.
bool Banner::DecodeHere(const PictureRequest& picture) {
    // Taken before decoding: if the file changes meanwhile, its next key has another stamp, and
    // the picture is decoded again instead of being found under the old one.
    DecodedPictureKey key = KeyFor(picture);
    std::optional<Pixels> pixels;
    try {
        pixels = decode_(JobFor(picture, key.place));
    } catch (...) {
        // Unreadable, as on the worker: no box, the picture leaves the show.
        pixels.reset();
    }
    if (!pixels)
        return false;
    // The pixels are const and shared, so the kept picture and the component use one copy.
    auto shared = std::make_shared<const Pixels>(std::move(*pixels));
    decoded_.Put(key, shared);
    decodedFor_ = std::move(key);
    picShow_.SetPicture(std::move(shared));
    return true;
}

// When the picture is kept already, or the worker does not take the job, PictureDecoded runs
// before this call returns. The driver must therefore be ready for its answer inside its own
// request.
void Banner::RequestPicture(const PictureRequest& picture) {
    decodedFor_ = KeyFor(picture);
    requested_ = picture;
    if (auto kept = decoded_.Find(decodedFor_)) {
        picShow_.SetPicture(std::move(kept));
        driver_.PictureDecoded(picture.path, true);
        return;
    }
    if (!worker_ || !worker_->Request(JobFor(picture, decodedFor_.place)))
        driver_.PictureDecoded(picture.path, DecodeHere(picture));
}

void Banner::CancelPicture() {
    if (worker_)
        worker_->Cancel();
}

PicturePlace Banner::Place() const {
    return PicturePlace{picShow_.Scene(), picShow_.Width(), picShow_.Height()};
}

// The key joins path, place and file stamp, so a picture decoded for one size or scene is not
// taken for another. Without a listed folder or a stamp, size and time keep their defaults.
DecodedPictureKey Banner::KeyFor(const PictureRequest& picture) const {
    DecodedPictureKey key;
    key.path = picture.path;
    key.place = Place();
    // A file replaced or changed since it was decoded is decoded anew; it is looked at in the listed folder.
    const auto* folder = dynamic_cast<const win::PictureFolder*>(picture.folder.get());
    if (const auto stamp = folder ? folder->StampOf(win::ToWide(picture.name)) : std::nullopt) {
        key.fileSize = stamp->size;
        key.fileTime = stamp->writeTime;
    }
    return key;
}

// When Take yields nothing for the ticket, neither the component nor the driver is told. An
// unreadable picture is reported to the driver, while the component keeps what it shows.
void Banner::TakeDecodedPicture(WPARAM ticket) {
    if (!worker_)
        return;
    std::optional<win::DecodedPicture> decoded = worker_->Take(ticket);
    if (!decoded)
        return;
    const std::u16string path = win::FromWide(decoded->path);
    const bool readable = decoded->pixels.has_value();
    if (readable) {
        auto picture = std::make_shared<const Pixels>(std::move(*decoded->pixels));
        // decodedFor_ belongs to the latest request, which may be for another file by now. Without
        // this check the pixels of one file could be kept under the key of another.
        if (path == decodedFor_.path)
            decoded_.Put(decodedFor_, picture);
        picShow_.SetPicture(std::move(picture));
    }
    driver_.PictureDecoded(path, readable);
}

// Runs on a resize and on a change of placement settings. The place is compared with the one last
// asked for, so an event that leaves it the same costs no decoding.
void Banner::PlacementChanged() {
    if (!driver_.IsSetUp() || SamePlace(Place(), decodedFor_.place))
        return;
    driver_.DecodeNextAgain();
}

void Banner::ProgressModeChanged() {
    driver_.UpdateSlideTimer();
}

void Banner::PicturePlacementChanged() {
    PlacementChanged();
}

int Banner::DisplayInterval() const {
    return timerInterval_;
}

// The interval is stored even while the timer is off; SetSlideTimer uses it at the next start.
void Banner::DisplayIntervalChanged(int milliseconds) {
    timerInterval_ = milliseconds;
    // A running timer starts its wait anew with the new interval.
    if (driver_.SlideTimerOn())
        SetTimer(mainWindow_, kSlideTimerId, static_cast<UINT>(timerInterval_), nullptr);
}

std::u16string Banner::ImagesFolder() const {
    return driver_.ImageFolder();
}

void Banner::ImagesFolderChosen(const std::u16string& folder) {
    driver_.LoadImageFolder(folder);
}

}  // namespace lumaret
