// The table of transition styles and the compositor that dispatches a frame to its style's family.

#include "transitions/transition_styles.h"

#include <algorithm>
#include <cstring>

#include "transitions/transition_internal.h"

namespace lumaret {
namespace transition_detail {
namespace {

// Indexed by the direction codes: the four sides at 0 to 3, then the corners at 4 to 7. Motion in
// transition_moves.cpp uses the same order, so loops that stop at 4 give sides alone and the
// staircase loop starts at 4.
const char* const kDirNames[] = {"Left",
                                 "Right",
                                 "Top",
                                 "Bottom",
                                 "Top Left Corner",
                                 "Top Right Corner",
                                 "Bottom Left Corner",
                                 "Bottom Right Corner"};
// The first eight places follow kDirNames and the last, at index 8, is the centre. OriginPoint2 is
// indexed the same way, so both must change together.
const char* const kOriginNames[] = {"Left Edge",          "Right Edge",          "Top Edge",
                                    "Bottom Edge",        "Top Left Corner",     "Top Right Corner",
                                    "Bottom Left Corner", "Bottom Right Corner", "Centre"};
const char* const kOrientationNames[] = {"Horizontally", "Vertically"};
const char* const kOrientationAdjectives[] = {"Horizontal", "Vertical"};
const char* const kClockHours[] = {"12", "3", "6", "9"};
const char* const kTurnNames[] = {"Clockwise", "Counter-clockwise"};

std::string Px(int n) {
    return std::to_string(n) + " px";
}

// The families with their parameters, in style order; the count is checked where the table is used.
std::vector<StyleDef> BuildTable() {
    // A style's number is its position here plus one. Inserting, removing or moving an entry
    // therefore renumbers every style after it, so the order of the blocks below matters as much
    // as their content.
    std::vector<StyleDef> t;
    // What a, b and c mean depends on the family: Split reads a as the orientation and b as the
    // open flag, while BlockOrder reads a as the kind of order, b as its variant and c as inward.
    auto add = [&t](Family family, int a, int b, int c, std::string name) {
        t.push_back({family, a, b, c, std::move(name)});
    };
    for (int d = 0; d < 8; ++d) {
        add(Family::Wipe, d, 0, 0, std::string("Wipe from ") + kDirNames[d]);
    }
    for (int d = 0; d < 8; ++d) {
        add(Family::Slide, d, 0, 0, std::string("Slide In from ") + kDirNames[d]);
    }
    // The name says "to" because Uncover negates the travel of Motion: for d = 0 the old picture
    // leaves towards the left, whereas a slide with d = 0 brings the new one in from there.
    for (int d = 0; d < 8; ++d) {
        add(Family::Uncover, d, 0, 0, std::string("Uncover to ") + kDirNames[d]);
    }
    for (int d = 0; d < 8; ++d) {
        add(Family::Push, d, 0, 0, std::string("Push from ") + kDirNames[d]);
    }
    for (int o = 0; o < 2; ++o) {
        add(Family::Split, o, 1, 0, std::string("Split Open ") + kOrientationNames[o]);
        add(Family::Split, o, 0, 0, std::string("Split Close ") + kOrientationNames[o]);
    }
    for (int o = 0; o < 2; ++o) {
        add(Family::DoorsSlide, o, 1, 0, std::string("Doors Slide Open ") + kOrientationNames[o]);
        add(Family::DoorsSlide, o, 0, 0, std::string("Doors Slide Close ") + kOrientationNames[o]);
    }
    add(Family::QuadSplit, 0, 1, 0, "Quad Split Open");
    add(Family::QuadSplit, 0, 0, 0, "Quad Split Close");
    // Here n is the number of strips the frame is cut into, whatever its size, so the name carries
    // no "px". The checkerboards and boxes below pass a cell size in pixels instead.
    for (int o = 0; o < 2; ++o) {
        for (int n : {4, 8, 12, 16, 24, 32}) {
            add(Family::Blinds, o, n, 0, std::string("Blinds ") + kOrientationAdjectives[o] + " " + std::to_string(n));
        }
    }
    for (int o = 0; o < 2; ++o) {
        for (int n : {8, 16}) {
            add(Family::BlindsCentre, o, n, 0,
                std::string("Centre-Opening Blinds ") + kOrientationAdjectives[o] + " " + std::to_string(n));
        }
    }
    for (int o = 0; o < 2; ++o) {
        add(Family::CascadeBlinds, o, 0, 0, std::string("Cascade Blinds ") + kOrientationAdjectives[o]);
    }
    for (int o = 0; o < 2; ++o) {
        for (int c : {8, 16, 32, 64}) {
            add(Family::Checker, o, c, 0,
                std::string(o == kHorizontal ? "Checkerboard Across " : "Checkerboard Down ") + Px(c));
        }
    }
    for (int c : {8, 16, 32}) {
        add(Family::Boxes, 0, c, 0, "Growing Boxes " + Px(c));
    }
    // The two flags say which origins a shape gets besides the centre. With an expand and a
    // contract style for each origin, the rectangle yields 18 styles, the diamond 10 and the cross
    // 2.
    const struct {
        ShapeKind kind;
        const char* name;
        bool edges;
        bool corners;
    } shapes[] = {{kRectangle, "Rectangle", true, true}, {kCircle, "Circle", true, true},
                  {kDiamond, "Diamond", true, false},    {kEllipse, "Ellipse", false, false},
                  {kCross, "Cross", false, false},       {kPlus, "Plus", false, false}};
    for (const auto& shape : shapes) {
        // The centre comes first, then edges 0 to 3 and corners 4 to 7. The centre's index of 8
        // fails both range tests, so it is kept for every shape.
        for (int origin : {static_cast<int>(kCentre), 0, 1, 2, 3, 4, 5, 6, 7}) {
            if ((origin < 4 && !shape.edges) || (origin >= 4 && origin < 8 && !shape.corners)) {
                continue;
            }
            add(Family::Shape, shape.kind, origin, 0, std::string(shape.name) + " Expand from " + kOriginNames[origin]);
            // With c = 1 ComposeShape runs the radius down from its full value: at progress 30 it
            // is 70 % of rmax, where the expanding twin has 30 %.
            add(Family::Shape, shape.kind, origin, 1, std::string(shape.name) + " Contract to " + kOriginNames[origin]);
        }
    }
    for (int start = 0; start < 4; ++start) {
        for (int ccw = 0; ccw < 2; ++ccw) {
            add(Family::Clock, start, ccw, 0,
                std::string("Clock ") + kTurnNames[ccw] + " from " + kClockHours[start] + " o'clock");
        }
    }
    for (int start = 0; start < 4; ++start) {
        add(Family::Wedge, start, 0, 0, std::string("Wedge from ") + kClockHours[start] + " o'clock");
    }
    for (int hands : {2, 4}) {
        for (int ccw = 0; ccw < 2; ++ccw) {
            add(Family::MultiClock, hands, ccw, 0,
                std::string(hands == 2 ? "Double Clock " : "Quad Clock ") + kTurnNames[ccw]);
        }
    }
    for (int pivot = 0; pivot < 8; ++pivot) {
        for (int ccw = 0; ccw < 2; ++ccw) {
            add(Family::Fan, pivot, ccw, 0, std::string("Fan ") + kTurnNames[ccw] + " from " + kOriginNames[pivot]);
        }
    }
    for (int turns : {1, 3}) {
        for (int ccw = 0; ccw < 2; ++ccw) {
            for (int inward = 0; inward < 2; ++inward) {
                add(Family::Spiral, turns, ccw, inward,
                    std::string(turns == 1 ? "Spiral " : "Tight Spiral ") + kTurnNames[ccw] +
                        (inward ? " Inward" : " Outward"));
            }
        }
    }
    // Inward is listed before outward here, the reverse of the spiral loop above. BlockOrder gets
    // the outward walk by ranking the inward walk of the other sense and reversing the ranks.
    for (int inward = 1; inward >= 0; --inward) {
        for (int ccw = 0; ccw < 2; ++ccw) {
            add(Family::BlockOrder, kBlockSpiral, ccw, inward,
                std::string("Block Spiral ") + kTurnNames[ccw] + (inward ? " Inward" : " Outward"));
        }
    }
    // The orientation goes into b, since a already holds the kind of block order.
    for (int o = 0; o < 2; ++o) {
        add(Family::BlockOrder, kSnake, o, 0, std::string("Snake ") + kOrientationAdjectives[o]);
    }
    for (int corner = 4; corner < 8; ++corner) {
        add(Family::BlockOrder, kStaircase, corner, 0, std::string("Staircase from ") + kDirNames[corner]);
    }
    add(Family::BlockOrder, kTypewriter, 0, 0, "Typewriter Blocks");
    // ComposePatterns picks out this kind before BlockOrder and hands b to RandomBlocks as the
    // block size in pixels; the other kinds derive their cell size from the frame.
    for (int c : {2, 4, 8, 16, 32}) {
        add(Family::BlockOrder, kRandomBlocks, c, 0, "Random Blocks " + Px(c));
    }
    add(Family::Dissolve, 0, 0, 0, "Dissolve");
    add(Family::RandomFade, 0, 0, 0, "Random Fade");
    for (int o = 0; o < 2; ++o) {
        for (int width : {1, 2, 4, 8, 16}) {
            add(Family::RandomBars, o, width, 0,
                std::string("Random Bars ") + kOrientationAdjectives[o] + " " + Px(width));
        }
    }
    add(Family::CrossFade, 0, 0, 0, "Cross-fade");
    add(Family::FadeThrough, 0, 0, 0, "Fade through Black");
    add(Family::FadeThrough, 1, 0, 0, "Fade through White");
    add(Family::Luminance, 0, 0, 0, "Luminance Reveal Dark First");
    add(Family::Luminance, 1, 0, 0, "Luminance Reveal Bright First");
    for (int d = 0; d < 4; ++d) {
        add(Family::SoftWipe, d, 0, 0, std::string("Soft Wipe from ") + kDirNames[d]);
    }
    for (int origin : {static_cast<int>(kCentre), 0, 1, 2, 3, 4, 5, 6, 7}) {
        add(Family::Grow, origin, 0, 0, std::string("Grow New from ") + kOriginNames[origin]);
    }
    for (int origin : {static_cast<int>(kCentre), 0, 1, 2, 3, 4, 5, 6, 7}) {
        add(Family::Shrink, origin, 0, 0, std::string("Shrink Old to ") + kOriginNames[origin]);
    }
    add(Family::ZoomThrough, 0, 0, 0, "Zoom Through");
    for (int d = 0; d < 4; ++d) {
        add(Family::Stretch, d, 0, 0, std::string("Stretch New from ") + kDirNames[d]);
    }
    for (int d = 0; d < 4; ++d) {
        add(Family::Squeeze, d, 0, 0, std::string("Squeeze Old to ") + kDirNames[d]);
    }
    // Band takes -1 as a centred band of growing width and -2 as one of growing height, so o = 0
    // and 1 map to those. Such negative codes cannot index kDirNames, hence the separate loops and
    // names.
    for (int o = 0; o < 2; ++o) {
        add(Family::Stretch, -1 - o, 0, 0, std::string("Stretch New from Centre ") + kOrientationNames[o]);
    }
    for (int o = 0; o < 2; ++o) {
        add(Family::Squeeze, -1 - o, 0, 0, std::string("Squeeze Old to Centre ") + kOrientationNames[o]);
    }
    for (int block : {8, 16, 32, 64}) {
        add(Family::Pixelate, block, 0, 0, "Pixelate through " + Px(block) + " Blocks");
    }
    for (int o = 0; o < 2; ++o) {
        for (int tooth : {4, 8, 16, 32}) {
            add(Family::Comb, o, tooth, 0, std::string("Comb ") + kOrientationAdjectives[o] + " " + Px(tooth));
        }
    }
    // Interlace is a comb with teeth one pixel wide: even rows or columns come in from one side
    // and odd ones from the other.
    for (int o = 0; o < 2; ++o) {
        add(Family::Comb, o, 1, 0, std::string("Interlace ") + kOrientationAdjectives[o]);
    }
    for (int zigzag = 0; zigzag < 2; ++zigzag) {
        for (int d = 0; d < 4; ++d) {
            add(Family::Wave, d, zigzag, 0,
                std::string(zigzag ? "Zigzag Wipe from " : "Wave Wipe from ") + kDirNames[d]);
        }
    }
    add(Family::DiagonalBlinds, 0, 0, 0, "Diagonal Blinds Rising");
    add(Family::DiagonalBlinds, 1, 0, 0, "Diagonal Blinds Falling");
    return t;
}

// `out` must not be `src`, because it is resized before the copy; Compose makes sure of that. The
// empty test keeps memcpy from being given null pointers.
void CopyAll(Pixels& out, const Pixels& src) {
    out.Resize(src.width, src.height);
    if (!src.data.empty()) {
        std::memcpy(out.data.data(), src.data.data(), src.data.size() * sizeof(Argb));
    }
}

}  // namespace

// Built on the first call and kept until the program ends, so references to entries, and the name
// pointers taken from them, stay valid. C++ makes the initialisation of a local static
// thread-safe.
const std::vector<StyleDef>& StyleTable() {
    static const std::vector<StyleDef> table = BuildTable();
    return table;
}

// Coordinates are in halves of the frame, 0, 1 or 2, so that the centre stays an integer.
// AnchoredRect multiplies before halving: for the centre, a width of 101 and a scaled width of 50
// give x = 1 * 51 / 2 = 25. The origin is not range-checked and must be 0 to 8.
void OriginPoint2(int origin, int& fx2, int& fy2) {
    static const int kX[] = {0, 2, 1, 1, 0, 2, 0, 2, 1};
    static const int kY[] = {1, 1, 0, 2, 0, 0, 2, 2, 1};
    fx2 = kX[origin];
    fy2 = kY[origin];
}

}  // namespace transition_detail

using namespace transition_detail;

// Styles count from 1. Number 0 has a name but no table entry, and numbers outside the table give
// an empty string, never null.
const char* TransitionStyleName(int style) {
    if (style == 0) {
        return "Custom";
    }
    const auto& table = StyleTable();
    if (style < 1 || style > static_cast<int>(table.size())) {
        return "";
    }
    return table[static_cast<std::size_t>(style - 1)].name.c_str();
}

// Appends without clearing the list, and leaves out "Custom": the first name added belongs to
// style 1.
void ListStyleNames(std::vector<std::string>& list) {
    for (const StyleDef& def : StyleTable()) {
        list.push_back(def.name);
    }
}

TransitionCompositor::TransitionCompositor() : cache_(std::make_unique<TransitionCache>()) {}
// Defaulted here rather than in the class, since unique_ptr needs the complete TransitionCache to
// delete it.
TransitionCompositor::~TransitionCompositor() = default;
TransitionCompositor::TransitionCompositor(TransitionCompositor&&) noexcept = default;
TransitionCompositor& TransitionCompositor::operator=(TransitionCompositor&&) noexcept = default;

void TransitionCompositor::Clear() {
    // The pointer is null once the compositor has been moved from.
    if (cache_) {
        cache_->Clear();
    }
}

void TransitionCompositor::Compose(const Pixels& from, const Pixels& to, int style, int progress, Pixels& out) {
    if (&out == &from || &out == &to) {
        // The styles read their inputs while they write the frame, so an aliased frame is made aside.
        Pixels frame;
        // The inner call writes to a local, so the alias test fails there and the recursion ends
        // after one level.
        Compose(from, to, style, progress, frame);
        out = std::move(frame);
        return;
    }
    // A moved-from compositor gets a new cache and can be used again.
    if (!cache_) {
        cache_ = std::make_unique<TransitionCache>();
    }
    progress = std::clamp(progress, 0, 100);
    const auto& table = StyleTable();
    // This test comes before the one for progress 0, so pictures of different sizes show the new
    // one at any progress, as there is no common frame to compose on.
    if (from.width != to.width || from.height != to.height || to.Empty() || progress == 100) {
        CopyAll(out, to);
        return;
    }
    // An unknown style, 0 included, holds the old picture until progress reaches 100 and then
    // cuts. The families below thus see progress from 1 to 99 and equal, non-empty sizes.
    if (progress == 0 || style < 1 || style > static_cast<int>(table.size())) {
        CopyAll(out, from);
        return;
    }
    out.Resize(to.width, to.height);
    // The output is sized first because the styles write straight into its rows. The style number
    // goes along as part of the key for cached maps. The cache also lends its scratch buffers to
    // the styles, so one compositor must not compose two frames at the same time.
    Frame frame{from, to, out, to.width, to.height, progress, style, *cache_};
    const StyleDef& def = table[static_cast<std::size_t>(style - 1)];
    switch (def.family) {
        case Family::Slide:
        case Family::Uncover:
        case Family::Push:
        case Family::Split:
        case Family::DoorsSlide:
        case Family::QuadSplit:
        case Family::Grow:
        case Family::Shrink:
        case Family::ZoomThrough:
        case Family::Stretch:
        case Family::Squeeze:
        case Family::Comb:
            ComposeMoves(frame, def);
            break;
        case Family::Shape:
            ComposeShape(frame, def);
            break;
        case Family::Clock:
        case Family::Wedge:
        case Family::MultiClock:
        case Family::Fan:
        case Family::Spiral:
            ComposeAngular(frame, def);
            break;
        case Family::Dissolve:
        case Family::RandomFade:
        case Family::CrossFade:
        case Family::FadeThrough:
        case Family::Luminance:
        case Family::SoftWipe:
        case Family::Pixelate:
            ComposeBlended(frame, def);
            break;
        // Wipes, blinds, checkerboards and the other pattern families arrive here. A new family
        // needs a case above unless ComposePatterns handles it, since that function draws nothing
        // for families it does not list.
        default:
            ComposePatterns(frame, def);
            break;
    }
}

}  // namespace lumaret
