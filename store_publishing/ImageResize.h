#pragma once
// The resize transform of the Image Retouch dialog: resampling with one of
// six standard filters, or without interpolation (nearest pixel), and the
// conversion of a picture to another pixel format.
#include "platform/images/ImageCodecs.h"

#include <functional>
#include <optional>

// In the order the Resize dialog's Filter box lists them.
enum class ResampleFilter : int { Triangle = 0, Hermite, Bell, BSpline, Lanczos3, Mitchell };

// The filter's support radius in source pixels at scale 1.
double filterSupport(ResampleFilter filter);
double filterWeight(ResampleFilter filter, double t);

// Progress of a long operation, 0 to 100.
using ProgressHandler = std::function<void(int percent)>;

struct ResizeTransform
{
    int width = 0;
    int height = 0;
    bool interpolate = true;
    ResampleFilter filter = ResampleFilter::Lanczos3;
    // Without a target an interpolated result takes blendedFormat() of the
    // source's format; a result without interpolation keeps it.
    std::optional<imagecodecs::PixelFormat> targetFormat;
    ProgressHandler onProgress;

    // Throws imagecodecs::ImageError for a size below 1 or above the
    // largest picture accepted, or an empty source.
    imagecodecs::Image apply(const imagecodecs::Image &source) const;
};

// The format that holds the blended shades of a picture in `format`: 256
// greys for grey pictures, true colour for all others.
imagecodecs::PixelFormat blendedFormat(imagecodecs::PixelFormat format);

// The picture in another pixel format. Greys use the luminance; 16 and 256
// colours map every pixel to the nearest entry of a fixed palette (the
// standard 16 colours, or 8 reds x 8 greens x 4 blues) unless the picture
// already has few enough colours: there is no colour quantization.
imagecodecs::Image convertPixelFormat(const imagecodecs::Image &source, imagecodecs::PixelFormat target);
