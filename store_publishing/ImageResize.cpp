/*
 * Resizes a picture by two-pass resampling or by picking the nearest pixel, and converts it
 * between grey and colour pixel formats. For each axis, contributions turns filterSupport and
 * filterWeight into a list of weighted source taps per output pixel. resample runs a horizontal
 * pass into a float buffer and then a vertical pass into bytes, reporting progress as 0–50 and
 * then 50–100. ResizeTransform::apply checks the size, picks resample or nearest, and sends an
 * interpolated result through convertPixelFormat. That function folds colours onto a fixed palette
 * only when the picture has more distinct colours than the target format holds.
 */
#include "store_publishing/ImageResize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_set>

using imagecodecs::Image;
using imagecodecs::ImageError;
using imagecodecs::PixelFormat;

namespace {

// Normalised sinc, sin(πx)/(πx), with the value at 0 set to its limit of 1 instead of dividing 0
// by 0.
double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

// One output pixel's taps along an axis.
struct Contribution
{
    // Index of the first source pixel used; weights[k] applies to source pixel first + k, so taps
    // past either edge are folded into the clamped range.
    int first = 0;
    std::vector<float> weights;
};

std::vector<Contribution> contributions(int srcLen, int dstLen, ResampleFilter filter)
{
    // Worked case: shrinking 100 to 50 with Lanczos3 gives scale 0.5, blur 2 and support 6. Output
    // pixel 0 centres at 0.5, so j runs from -5 to 6, and the five taps left of the image all add
    // onto source pixel 0.
    const double scale = static_cast<double>(dstLen) / srcLen;
    // Shrinking widens the filter so that every source pixel counts.
    const double blur = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = filterSupport(filter) * blur;
    std::vector<Contribution> result(static_cast<size_t>(dstLen));
    for (int i = 0; i < dstLen; ++i) {
        // Maps the centre of output pixel i back to source coordinates. When 2 pixels grow to 4
        // (scale 2), pixel 0 lands at -0.25 and pixel 3 at 1.25.
        const double center = (i + 0.5) / scale - 0.5;
        const int left = static_cast<int>(std::ceil(center - support));
        const int right = static_cast<int>(std::floor(center + support));
        Contribution &c = result[static_cast<size_t>(i)];
        c.first = std::clamp(left, 0, srcLen - 1);
        const int last = std::clamp(right, 0, srcLen - 1);
        c.weights.assign(static_cast<size_t>(last - c.first + 1), 0.0f);
        double sum = 0.0;
        for (int j = left; j <= right; ++j) {
            const double w = filterWeight(filter, (center - j) / blur);
            const int k = std::clamp(j, 0, srcLen - 1); // edges repeat the border pixel
            c.weights[static_cast<size_t>(k - c.first)] += static_cast<float>(w);
            sum += w;
        }
        // Dividing by the sum makes the weights add up to 1, so a flat area keeps its brightness.
        // If the taps sum to exactly zero, the source pixel nearest the centre takes the whole
        // weight instead.
        if (sum != 0.0) {
            for (float &w : c.weights)
                w = static_cast<float>(w / sum);
        } else {
            c.weights.assign(c.weights.size(), 0.0f);
            c.weights[static_cast<size_t>(std::clamp(static_cast<int>(std::lround(center)), c.first, last) - c.first)]
                = 1.0f;
        }
    }
    return result;
}

uint8_t toByte(float v)
{
    // Rounds, then clamps to 0..255, because filters with negative lobes (Lanczos3, Mitchell) can
    // overshoot on both sides of an edge.
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Colour with alpha is blended weighted by each tap's alpha (premultiplied
// within a pass, divided out after it, as ImageMagick does): a transparent
// pixel's colour, which nobody sees, must not bleed into its neighbours.
template<bool Alpha>
void blendRow(const float *weights, size_t taps, const auto *src, size_t stride, int ch, float *out)
{
    if constexpr (Alpha) {
        float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
        for (size_t t = 0; t < taps; ++t) {
            const auto *p = src + t * stride;
            // Premultiplies each tap by its alpha, which is 0..255 in both passes, so a fully
            // transparent pixel adds nothing to r, g or b.
            const float wa = weights[t] * static_cast<float>(p[3]);
            r += wa * static_cast<float>(p[0]);
            g += wa * static_cast<float>(p[1]);
            b += wa * static_cast<float>(p[2]);
            a += wa;
        }
        // Divides the premultiplied colour back out. A neighbourhood with almost no alpha gets
        // colour 0, not a huge quotient. The blended alpha itself goes out undivided.
        const float inv = std::fabs(a) > 1e-6f ? 1.0f / a : 0.0f;
        out[0] = r * inv;
        out[1] = g * inv;
        out[2] = b * inv;
        out[3] = a;
    } else {
        for (int k = 0; k < ch; ++k) {
            float acc = 0.0f;
            for (size_t t = 0; t < taps; ++t)
                acc += weights[t] * static_cast<float>(src[t * stride + static_cast<size_t>(k)]);
            out[k] = acc;
        }
    }
}

Image resample(const Image &src, int width, int height, ResampleFilter filter, const ProgressHandler &progress)
{
    const int ch = src.channels;
    const size_t uch = static_cast<size_t>(ch);
    // Only four channels mean alpha; one- and three-channel pictures blend every channel on its
    // own.
    const bool alpha = ch == 4;
    const auto horizontal = contributions(src.width, width, filter);
    const auto vertical = contributions(src.height, height, filter);
    // Horizontal pass into floats, then the vertical pass into bytes.
    const size_t midRow = static_cast<size_t>(width) * uch;
    // Holds the source's height in rows at the new width. Floats keep the vertical pass working
    // from values that have not yet been rounded.
    std::vector<float> mid(midRow * static_cast<size_t>(src.height));
    for (int y = 0; y < src.height; ++y) {
        const uint8_t *row = src.row(y);
        float *out = mid.data() + static_cast<size_t>(y) * midRow;
        for (int x = 0; x < width; ++x) {
            const Contribution &c = horizontal[static_cast<size_t>(x)];
            const uint8_t *first = row + static_cast<size_t>(c.first) * uch;
            float *o = out + static_cast<size_t>(x) * uch;
            if (alpha)
                blendRow<true>(c.weights.data(), c.weights.size(), first, uch, ch, o);
            else
                blendRow<false>(c.weights.data(), c.weights.size(), first, uch, ch, o);
        }
        // The first pass reports 0 to 49 and the second 50 to 99; apply sends the final 100.
        if (progress)
            progress(y * 50 / src.height);
    }
    Image dst = Image::blank(width, height, ch, src.format);
    std::vector<float> line(midRow);
    for (int y = 0; y < height; ++y) {
        const Contribution &c = vertical[static_cast<size_t>(y)];
        uint8_t *out = dst.row(y);
        // Points at row c.first of the buffer; blendRow and the plain loop step one row down per
        // tap by moving midRow floats.
        const float *first = mid.data() + static_cast<size_t>(c.first) * midRow;
        // Alpha pixels are blended into line first and rounded afterwards, because blendRow writes
        // all four channels of a pixel together.
        if (alpha) {
            for (int x = 0; x < width; ++x) {
                const size_t at = static_cast<size_t>(x) * uch;
                blendRow<true>(c.weights.data(), c.weights.size(), first + at, midRow, ch, line.data() + at);
            }
            for (size_t i = 0; i < midRow; ++i)
                out[i] = toByte(line[i]);
        } else {
            for (size_t i = 0; i < midRow; ++i) {
                float acc = 0.0f;
                for (size_t t = 0; t < c.weights.size(); ++t)
                    acc += c.weights[t] * first[t * midRow + i];
                out[i] = toByte(acc);
            }
        }
        if (progress)
            progress(50 + y * 50 / height);
    }
    return dst;
}

Image nearest(const Image &src, int width, int height)
{
    Image dst = Image::blank(width, height, src.channels, src.format);
    const size_t ch = static_cast<size_t>(src.channels);
    for (int y = 0; y < height; ++y) {
        // Truncating division in 64 bits so the product cannot overflow. Growing 3 rows to 6 reads
        // source rows 0, 0, 1, 1, 2, 2.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * src.height / height);
        const uint8_t *row = src.row(sy);
        uint8_t *out = dst.row(y);
        for (int x = 0; x < width; ++x) {
            const size_t sx = static_cast<size_t>(static_cast<int64_t>(x) * src.width / width);
            std::copy_n(row + sx * ch, ch, out + static_cast<size_t>(x) * ch);
        }
    }
    return dst;
}

uint8_t luminance(const uint8_t *p)
{
    // Weights red, green and blue by the Rec. 601 luma factors in thousandths; the +500 rounds the
    // division to nearest.
    return static_cast<uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
}

using Rgb = std::array<uint8_t, 3>;

const std::vector<Rgb> &standard16()
{
    static const std::vector<Rgb> colors = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    return colors;
}

Rgb nearestOf(const std::vector<Rgb> &palette, const uint8_t *p)
{
    int best = 0;
    // Starts above the largest possible squared distance, 3 × 255² = 195075, so the first entry is
    // always taken; on a tie the earlier entry wins.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i][0] - p[0];
        const int dg = palette[i][1] - p[1];
        const int db = palette[i][2] - p[2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return palette[static_cast<size_t>(best)];
}

// The 8 x 8 x 4 palette: each level picked by rounding, no search.
Rgb nearest332(const uint8_t *p)
{
    const auto level = [](uint8_t v, int steps) {
        // Rounds v to the nearest of `steps` evenly spaced levels across 0..255. With 4 steps, v =
        // 100 gives index (300 + 127) / 255 = 1, which is level 85.
        const int i = (v * (steps - 1) + 127) / 255;
        return static_cast<uint8_t>(i * 255 / (steps - 1));
    };
    return {level(p[0], 8), level(p[1], 8), level(p[2], 4)};
}

bool fewColors(const Image &img, size_t limit)
{
    // Reads three bytes per pixel, so it is called only on three-channel pictures. It returns as
    // soon as the count of distinct colours exceeds the limit, without scanning the rest.
    std::unordered_set<uint32_t> seen;
    const size_t count = static_cast<size_t>(img.width) * static_cast<size_t>(img.height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = img.pixels.data() + i * 3;
        seen.insert((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
        if (seen.size() > limit)
            return false;
    }
    return true;
}

} // namespace

// The distance beyond which filterWeight is 0 for the same filter. A value outside the enum falls
// through to 1.
double filterSupport(ResampleFilter filter)
{
    switch (filter) {
    case ResampleFilter::Triangle:
    case ResampleFilter::Hermite:
        return 1.0;
    case ResampleFilter::Bell:
        return 1.5;
    case ResampleFilter::BSpline:
    case ResampleFilter::Mitchell:
        return 2.0;
    case ResampleFilter::Lanczos3:
        return 3.0;
    }
    return 1.0;
}

double filterWeight(ResampleFilter filter, double t)
{
    // Every kernel is symmetric, so only the distance from the centre matters.
    t = std::fabs(t);
    switch (filter) {
    case ResampleFilter::Triangle:
        return t < 1.0 ? 1.0 - t : 0.0;
    case ResampleFilter::Hermite:
        return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
    case ResampleFilter::Bell:
        if (t < 0.5)
            return 0.75 - t * t;
        if (t < 1.5)
            return 0.5 * (t - 1.5) * (t - 1.5);
        return 0.0;
    case ResampleFilter::BSpline:
        if (t < 1.0)
            return 0.5 * t * t * t - t * t + 2.0 / 3.0;
        if (t < 2.0)
            return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
        return 0.0;
    case ResampleFilter::Lanczos3:
        return t < 3.0 ? sinc(t) * sinc(t / 3.0) : 0.0;
    case ResampleFilter::Mitchell: {
        // Mitchell–Netravali cubic with B = C = 1/3.
        constexpr double B = 1.0 / 3.0;
        constexpr double C = 1.0 / 3.0;
        const double t2 = t * t;
        const double t3 = t2 * t;
        if (t < 1.0)
            return ((12 - 9 * B - 6 * C) * t3 + (-18 + 12 * B + 6 * C) * t2 + (6 - 2 * B)) / 6.0;
        if (t < 2.0)
            return ((-B - 6 * C) * t3 + (6 * B + 30 * C) * t2 + (-12 * B - 48 * C) * t + (8 * B + 24 * C)) / 6.0;
        return 0.0;
    }
    }
    return 0.0;
}

PixelFormat blendedFormat(PixelFormat format)
{
    if (imagecodecs::isGrayFormat(format))
        return PixelFormat::Gray256;
    return PixelFormat::TrueColor;
}

Image ResizeTransform::apply(const Image &source) const
{
    // The checks run before anything is allocated. The area is multiplied in 64 bits so that two
    // large ints cannot overflow before the limit test.
    if (source.empty())
        throw ImageError("There is no picture to resize.");
    if (width < 1 || height < 1)
        throw ImageError("The new size must be at least 1 x 1 pixels.");
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > imagecodecs::maxImagePixels())
        throw ImageError("The new size is too large.");
    Image result;
    if (interpolate) {
        result = resample(source, width, height, filter, onProgress);
        // Blending makes new shades. Without a format asked for, the result
        // keeps them all: a palette picture becomes true colour and a
        // 2- or 16-grey one 256 greys, instead of being forced back onto
        // its few colours (which posterises it).
        result = convertPixelFormat(result, targetFormat.value_or(blendedFormat(source.format)));
    } else {
        // Keeps the source's channels and format: Image::blank is given src.format and pixels are
        // copied unchanged.
        result = nearest(source, width, height);
    }
    // Both paths end with the source's metadata on the result.
    result.meta = source.meta;
    if (onProgress)
        onProgress(100);
    return result;
}

Image convertPixelFormat(const Image &source, PixelFormat target)
{
    // An empty picture comes back unchanged, whatever the target.
    if (source.empty())
        return source;
    Image out;
    out.width = source.width;
    out.height = source.height;
    out.format = target;
    out.meta = source.meta;
    const size_t count = static_cast<size_t>(source.width) * static_cast<size_t>(source.height);
    const size_t ch = static_cast<size_t>(source.channels);
    if (imagecodecs::isGrayFormat(target)) {
        out.channels = 1;
        out.pixels.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t *p = source.pixels.data() + i * ch;
            // Colour collapses to luminance, grey keeps its single channel, and alpha is dropped.
            // For Gray16 the value snaps to a multiple of 17: 200 gives 208 / 17 = 12, which is
            // 204, and 255 stays 255.
            uint8_t g = ch >= 3 ? luminance(p) : p[0];
            if (target == PixelFormat::BlackWhite)
                g = g < 128 ? 0 : 255;
            else if (target == PixelFormat::Gray16)
                g = static_cast<uint8_t>((g + 8) / 17 * 17);
            out.pixels[i] = g;
        }
        return out;
    }
    // Colour formats; alpha stays only for true colour.
    out.channels = target == PixelFormat::TrueColor && ch == 4 ? 4 : 3;
    out.pixels.resize(count * static_cast<size_t>(out.channels));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = source.pixels.data() + i * ch;
        uint8_t *q = out.pixels.data() + i * static_cast<size_t>(out.channels);
        if (ch == 1) {
            q[0] = q[1] = q[2] = p[0];
        } else {
            std::copy_n(p, 3, q);
        }
        if (out.channels == 4)
            q[3] = p[3];
    }
    if (target == PixelFormat::TrueColor)
        return out;
    const size_t limit = target == PixelFormat::Color16 ? 16 : 256;
    // A picture that already has no more distinct colours than the target holds keeps them
    // exactly, with no palette mapping.
    if (fewColors(out, limit))
        return out;
    for (size_t i = 0; i < count; ++i) {
        uint8_t *q = out.pixels.data() + i * 3;
        // Color16 searches the standard 16 colours, while the 256-colour target rounds each
        // channel onto the 8 × 8 × 4 levels.
        const Rgb c = target == PixelFormat::Color16 ? nearestOf(standard16(), q) : nearest332(q);
        std::copy(c.begin(), c.end(), q);
    }
    return out;
}
