// Makes the photo fixtures of the eighth-size JPEG reader's tests: a small photo-like picture saved with libjpeg in
// the samplings and scan layouts the reader must handle, and beside each file its reference, the file's full decode
// (accurate transform, smooth upsampling) averaged over 8 x 8 blocks, as a binary PPM. Also writes a few tiny
// progressive seeds for the reader's fuzz target. Run from the repository's root after changing it:
//
//     g++ -O2 -o /tmp/make_fixtures tests/data/jpeg/make_fixtures.cpp -ljpeg && /tmp/make_fixtures
//
// The output is the same on every run with the same libjpeg.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

struct Picture {
    int width;
    int height;
    std::vector<unsigned char> rgb;
};

// Soft light, a disc and a bar with sharp edges, and a little grain: enough detail that the AC coefficients matter.
Picture PhotoLike(int width, int height) {
    Picture p{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
    unsigned state = 99;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / width;
            const double fy = static_cast<double>(y) / height;
            double c[3] = {150 + 80 * std::sin(fx * 4.0 + fy), 120 + 70 * std::cos(fy * 3.5 - fx * 2.0),
                           90 + 90 * fx * fy};
            const double dx = fx - 0.35;
            const double dy = fy - 0.45;
            if (dx * dx + dy * dy < 0.04) {
                c[0] = 40;
                c[1] = 90 + 60 * fy;
                c[2] = 200;
            }
            if (x % 29 < 4)
                c[0] = c[1] = c[2] = 235;
            state = state * 1664525u + 1013904223u;
            const double grain = static_cast<double>(state >> 28) - 8.0;
            for (int i = 0; i < 3; ++i)
                p.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + i] =
                    static_cast<unsigned char>(std::clamp(c[i] + grain, 0.0, 255.0));
        }
    }
    return p;
}

struct Saving {
    const char* name;
    int width;
    int height;
    bool grey;
    int sampling[3][2];                 // h, v of each component
    std::vector<jpeg_scan_info> scans;  // empty: one sequential scan
    bool simpleProgression;
    int restartInterval;
};

std::vector<unsigned char> Compress(const Picture& picture, const Saving& s) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (s.grey)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = s.sampling[c][0];
        info.comp_info[c].v_samp_factor = s.sampling[c][1];
    }
    if (s.simpleProgression)
        jpeg_simple_progression(&info);
    if (!s.scans.empty()) {
        info.scan_info = s.scans.data();
        info.num_scans = static_cast<int>(s.scans.size());
    }
    info.restart_interval = static_cast<unsigned>(s.restartInterval);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(
            &picture.rgb[static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(picture.width) * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> file(out, out + outSize);
    std::free(out);
    return file;
}

// The file's full decode in RGB averaged over 8 x 8 blocks (edge blocks over what they hold).
std::vector<unsigned char> EighthOfFullDecode(const std::vector<unsigned char>& file, int& width, int& height) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    const int w = static_cast<int>(info.output_width);
    const int h = static_cast<int>(info.output_height);
    std::vector<unsigned char> full(static_cast<std::size_t>(w) * h * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &full[static_cast<std::size_t>(info.output_scanline) * w * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    width = (w + 7) / 8;
    height = (h + 7) / 8;
    std::vector<unsigned char> eighth(static_cast<std::size_t>(width) * height * 3);
    for (int by = 0; by < height; ++by) {
        for (int bx = 0; bx < width; ++bx) {
            long sum[3] = {};
            int count = 0;
            for (int y = by * 8; y < std::min(h, by * 8 + 8); ++y) {
                for (int x = bx * 8; x < std::min(w, bx * 8 + 8); ++x) {
                    for (int c = 0; c < 3; ++c)
                        sum[c] += full[(static_cast<std::size_t>(y) * w + x) * 3 + c];
                    ++count;
                }
            }
            for (int c = 0; c < 3; ++c)
                eighth[(static_cast<std::size_t>(by) * width + bx) * 3 + c] =
                    static_cast<unsigned char>((sum[c] + count / 2) / count);
        }
    }
    return eighth;
}

void Write(const std::string& path, const std::string& head, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(head.data(), 1, head.size(), f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

jpeg_scan_info Scan(std::vector<int> components, int ss, int se, int ah, int al) {
    jpeg_scan_info scan{};
    scan.comps_in_scan = static_cast<int>(components.size());
    for (std::size_t i = 0; i < components.size(); ++i)
        scan.component_index[i] = components[i];
    scan.Ss = ss;
    scan.Se = se;
    scan.Ah = ah;
    scan.Al = al;
    return scan;
}

}  // namespace

int main() {
    const std::string photos = "tests/data/jpeg/";
    const std::string seeds = "tests/fuzz/corpus/jpeg_eighth/";
    // Each component's DC in scans of its own, refined twice; the AC by spectral selection, luma in two bands.
    const std::vector<jpeg_scan_info> separateDc = {
        Scan({0}, 0, 0, 0, 2),  Scan({1}, 0, 0, 0, 2),    Scan({2}, 0, 0, 0, 2),  Scan({0}, 1, 9, 0, 0),
        Scan({0}, 0, 0, 2, 1),  Scan({1, 2}, 0, 0, 2, 1), Scan({1}, 1, 63, 0, 0), Scan({0, 1, 2}, 0, 0, 1, 0),
        Scan({2}, 1, 63, 0, 0), Scan({0}, 10, 63, 0, 0),
    };
    // Full-precision DC in one interleaved scan, then the AC: no refinement.
    const std::vector<jpeg_scan_info> plainDc = {Scan({0, 1, 2}, 0, 0, 0, 0), Scan({0}, 1, 63, 0, 0),
                                                 Scan({1}, 1, 63, 0, 0), Scan({2}, 1, 63, 0, 0)};
    const std::vector<jpeg_scan_info> greyPlainDc = {Scan({0}, 0, 0, 0, 0), Scan({0}, 1, 63, 0, 0)};
    // A sequential file whose components come in scans of their own.
    const std::vector<jpeg_scan_info> sequentialSeparate = {Scan({0}, 0, 63, 0, 0), Scan({1, 2}, 0, 63, 0, 0)};
    const Saving photoFiles[] = {
        {"photo_420.jpg", 80, 56, false, {{2, 2}, {1, 1}, {1, 1}}, {}, false, 0},
        {"photo_422_separate_scans.jpg", 77, 51, false, {{2, 1}, {1, 1}, {1, 1}}, sequentialSeparate, false, 0},
        {"photo_luma_coarse.jpg", 80, 56, false, {{1, 1}, {2, 2}, {2, 2}}, {}, false, 0},
        {"photo_444.jpg", 72, 48, false, {{1, 1}, {1, 1}, {1, 1}}, {}, false, 0},
        {"photo_grey.jpg", 75, 53, true, {{1, 1}, {1, 1}, {1, 1}}, {}, false, 0},
        {"photo_progressive_420.jpg", 80, 56, false, {{2, 2}, {1, 1}, {1, 1}}, {}, true, 0},
        {"photo_progressive_444_restart.jpg", 72, 48, false, {{1, 1}, {1, 1}, {1, 1}}, {}, true, 5},
        {"photo_progressive_grey.jpg", 75, 53, true, {{1, 1}, {1, 1}, {1, 1}}, {}, true, 0},
        {"photo_progressive_separate_dc.jpg", 77, 51, false, {{2, 2}, {1, 1}, {1, 1}}, separateDc, false, 3},
        {"photo_progressive_luma_coarse.jpg", 80, 56, false, {{1, 1}, {2, 2}, {2, 2}}, {}, true, 0},
    };
    for (const Saving& s : photoFiles) {
        const std::vector<unsigned char> file = Compress(PhotoLike(s.width, s.height), s);
        Write(photos + s.name, "", file);
        if (std::string(s.name).find("progressive_luma_coarse") != std::string::npos)
            continue;  // the reader refuses it: no reference
        int w = 0;
        int h = 0;
        const std::vector<unsigned char> eighth = EighthOfFullDecode(file, w, h);
        std::string name = s.name;
        name.replace(name.size() - 4, 4, ".eighth.ppm");
        Write(photos + name, "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n", eighth);
    }
    const Saving seedFiles[] = {
        {"progressive_420_refined.jpg", 24, 16, false, {{2, 2}, {1, 1}, {1, 1}}, {}, true, 0},
        {"progressive_420_restart.jpg", 24, 16, false, {{2, 2}, {1, 1}, {1, 1}}, plainDc, false, 2},
        {"progressive_grey.jpg", 17, 9, true, {{1, 1}, {1, 1}, {1, 1}}, greyPlainDc, false, 0},
        {"progressive_grey_refined_restart.jpg", 17, 9, true, {{1, 1}, {1, 1}, {1, 1}}, {}, true, 1},
        {"progressive_separate_dc.jpg", 19, 13, false, {{2, 2}, {1, 1}, {1, 1}}, separateDc, false, 1},
    };
    for (const Saving& s : seedFiles)
        Write(seeds + s.name, "", Compress(PhotoLike(s.width, s.height), s));
    return 0;
}
