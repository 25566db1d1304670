// Makes the loading-screen images of the demo game folder:
//   makeimages OUTPUT_DIR
// writes OUTPUT_DIR/back2.jpg (the background; the screen shows its top
// three quarters) and OUTPUT_DIR/load.tga (the progress bar, repeated once
// per percent along the bar).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace
{
namespace fs = std::filesystem;

unsigned char Clamp(double v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// A dusk sky over a dark road, with the road's lines running to the horizon.
// The bottom quarter is never shown; it repeats the top row, so that
// filtering across the wrap at the top edge finds the same colour.
std::vector<unsigned char> Background(int width, int height)
{
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    const double shown = height * 0.75;
    const double horizon = shown * 0.45;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double r, g, b;
            if (y >= shown) {
                r = 30;
                g = 20;
                b = 70;
            } else if (y < horizon) {
                const double t = y / horizon;
                r = 30 + 190 * t;
                g = 20 + 90 * t;
                b = 70 + 40 * (1 - t);
            } else {
                const double t = (y - horizon) / (shown - horizon);
                r = g = b = 40 + 30 * t;
                // Lines meeting at the centre of the horizon.
                const double spread = (x - width / 2.0) / ((y - horizon) + 1.0);
                for (double line : {-1.2, 0.0, 1.2})
                    if (std::fabs(spread - line) < 0.04)
                        r = g = b = 200;
            }
            unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = Clamp(r);
            p[1] = Clamp(g);
            p[2] = Clamp(b);
        }
    }
    return rgb;
}

// Bright in the middle rows, darker at the edges; opaque.
std::vector<unsigned char> Bar(int width, int height)
{
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const double t = 1.0 - std::fabs((y + 0.5) / height - 0.5) * 0.6;
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = Clamp(255 * t);
            p[1] = Clamp(170 * t);
            p[2] = Clamp(30 * t);
            p[3] = 255;
        }
    }
    return rgba;
}

// Written beside the target and renamed over it, so a failure leaves the old file.
template <class Write> bool WriteFile(const fs::path& target, Write write)
{
    const fs::path temporary = target.string() + ".tmp";
    if (!write(temporary.string())) {
        std::fprintf(stderr, "makeimages: cannot write %s\n", temporary.c_str());
        fs::remove(temporary);
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        std::fprintf(stderr, "makeimages: cannot rename to %s: %s\n", target.c_str(), ec.message().c_str());
        fs::remove(temporary);
        return false;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeimages OUTPUT_DIR\n");
        return 2;
    }
    const fs::path out(argv[1]);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "makeimages: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    const int bw = 512, bh = 512;
    const std::vector<unsigned char> background = Background(bw, bh);
    const int lw = 8, lh = 16;
    const std::vector<unsigned char> bar = Bar(lw, lh);
    stbi_write_tga_with_rle = 0;
    const bool ok =
        WriteFile(out / "back2.jpg",
                  [&](const std::string& path) { return stbi_write_jpg(path.c_str(), bw, bh, 3, background.data(), 90); }) &&
        WriteFile(out / "load.tga",
                  [&](const std::string& path) { return stbi_write_tga(path.c_str(), lw, lh, 4, bar.data()); });
    return ok ? 0 : 1;
}
