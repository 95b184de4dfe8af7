// TSplashForm: the splash screen, created by the program entry before the
// main window and freed once the main window exists. Played, the splash
// picture grows out of a snapshot of the desktop with one random transition,
// stands for two seconds and sinks back with another.
#pragma once

#include <memory>

#include "slideshow/pic_show_win.h"
#include "slideshow/random_source.h"
#include "win/unique_handle.h"
#include "win/window.h"

namespace lumaret {

class TSplashForm : public win::Window {
public:
    TSplashForm();
    ~TSplashForm() override;

    // Creates the bare window, hidden. False when it could not be made.
    bool Create();
    // Gives the window its component and picture, centres it, photographs
    // the screen behind, shows and plays the splash; returns when it is done.
    // Not called when the program has a command-line argument.
    void Play();

    // OnProgress of PicShow: at 100, going forward, turns the transition
    // back with a new random style after a two-second hold.
    void PicShowProgress();

    win::TPicShow PicShow;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Prepare();

    RuntimeRandom random_;
    win::UniqueFont font_;
};

}  // namespace lumaret
