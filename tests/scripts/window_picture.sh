# Checks on a screenshot of the virtual screen (sourced by the script tests).
# The screen's background is black; the program's window is what is not.

# expect_window_picture <png>: the picture is not of one colour, and what is
# not black is a region at least the main window's size (732 x 540) and
# smaller than the screen, holding more than one colour.
expect_window_picture() {
    local png=$1
    [ -s "$png" ] || { echo "FAIL: no screenshot at $png" >&2; return 1; }
    local spread
    spread=$(identify -format '%[fx:standard_deviation]' "$png")
    if ! awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }'; then
        echo "FAIL: $png is a uniform picture (standard deviation $spread)" >&2
        return 1
    fi
    local screen window
    screen=$(identify -format '%w %h' "$png")
    window=$(convert "$png" -fuzz 5% -trim -format '%w %h %[fx:standard_deviation]' info:)
    if ! awk -v screen="$screen" -v window="$window" 'BEGIN {
            split(screen, s, " "); split(window, w, " ")
            exit !(w[1] >= 732 && w[2] >= 540 && (w[1] < s[1] || w[2] < s[2]) && w[3] > 0.05) }'; then
        echo "FAIL: $png shows no window: the region that is not black is '$window' on a screen of '$screen'" >&2
        return 1
    fi
    echo "window picture: $png (not black: $window, screen $screen)"
}
