#pragma once
// A PNG the program saved (KOVRANT_TEST_SAVE_LOADING, KOVRANT_TEST_SAVE_FRAME),
// read back as RGBA bytes.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// An empty picture when the file cannot be read.
inline Picture LoadPicture(const std::filesystem::path& path)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        picture.width = int(image.width);
        picture.height = int(image.height);
        picture.rgba = std::move(rgba);
    }
    png_image_free(&image);
    return picture;
}

// Near-white pixels (the fonts' colour) in a rectangle of the picture.
inline int WhitePixels(const Picture& picture, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = picture.At(x, y);
            count += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    return count;
}

// How much the picture changes along its rows against down its columns in
// a rectangle: the summed brightness steps between horizontal neighbours
// over those between vertical ones. Horizontal stripes give a small value.
inline double AcrossOverDown(const Picture& picture, int x0, int y0, int x1, int y1)
{
    auto brightness = [&](int x, int y) {
        const unsigned char* p = picture.At(x, y);
        return (int(p[0]) + int(p[1]) + int(p[2])) / 3.0;
    };
    double across = 0.0, down = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (x + 1 < x1)
                across += std::abs(brightness(x + 1, y) - brightness(x, y));
            if (y + 1 < y1)
                down += std::abs(brightness(x, y + 1) - brightness(x, y));
        }
    return down > 0.0 ? across / down : across > 0.0 ? 1e9 : 1.0;
}

// The box round the pure white pixels (every channel 250 or more) in a
// rectangle; empty (x0 > x1) when there are none.
struct Box {
    int x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool Empty() const { return x0 > x1; }
    double CentreX() const { return (x0 + x1) / 2.0; }
    double CentreY() const { return (y0 + y1) / 2.0; }
};
inline Box PureWhiteBox(const Picture& picture, int x0, int y0, int x1, int y1)
{
    Box box{x1, y1, x0 - 1, y0 - 1};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = picture.At(x, y);
            if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) {
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
            }
        }
    return box.x0 > box.x1 ? Box{} : box;
}
