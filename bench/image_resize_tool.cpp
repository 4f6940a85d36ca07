// image_resize_tool <in> <out> <width> [filter 0-5]
// What the upload path does with a wide picture, as one command: read it
// (turned upright; a picture above the limit reduced), resize it to <width>
// with the locked aspect ratio, write it in the format of <out>'s extension.
#include "platform/images/ImageCodecs.h"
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
        const QString in = QString::fromLocal8Bit(argv[1]);
        imagecodecs::Image picture = imagecodecs::readImageFile(in);
        ResizeTransform t;
        t.width = std::atoi(argv[3]);
        t.height = static_cast<int>(std::nearbyint(t.width * static_cast<double>(picture.height) / picture.width));
        // A picture above the limit comes reduced; the resize reads it again,
        // reduced only as far as the new size allows (MultiImage::applyResize).
        if (picture.reduced())
            picture = imagecodecs::readImageFile(in, {t.width, t.height});
        t.filter = static_cast<ResampleFilter>(argc > 4 ? std::atoi(argv[4])
                                                        : static_cast<int>(ResampleFilter::Lanczos3));
        imagecodecs::writeImageFile(QString::fromLocal8Bit(argv[2]), t.apply(picture));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
