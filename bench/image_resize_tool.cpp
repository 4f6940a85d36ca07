// image_resize_tool <in> <out> <width> [filter 0-5]
// What the upload path does with a wide picture, as one command: read it
// (turned upright), resize it to <width> with the locked aspect ratio, write
// it in the format of <out>'s extension.
#include "platform/ImageCodecs.h"
#include "store_publishing/ImageResize.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <in> <out> <width> [filter 0-5]\n", argv[0]);
        return 2;
    }
    try {
        const imagecodecs::Image picture = imagecodecs::readImageFile(QString::fromLocal8Bit(argv[1]));
        ResizeTransform t;
        t.width = std::atoi(argv[3]);
        t.height = static_cast<int>(std::nearbyint(t.width * static_cast<double>(picture.height) / picture.width));
        t.filter = static_cast<ResampleFilter>(argc > 4 ? std::atoi(argv[4]) : static_cast<int>(ResampleFilter::Lanczos3));
        imagecodecs::writeImageFile(QString::fromLocal8Bit(argv[2]), t.apply(picture));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
