// JPEG decoding and encoding with libjpeg-turbo.
#include <turbojpeg.h>

#include <memory>

#include "common/errors.h"
#include "common/picture.h"

namespace common {
namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct BufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

bool startsLikeJpeg(std::string_view bytes) {
    return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// Decoding may go on past a warning (data cut short, stray bytes): viewers
// show such pictures too. Only a fatal error fails it. TurboJPEG reports a
// fatal error that follows a warning as a warning; such a picture then
// counts as decoded, with the part after the error left black.
bool decoded(void* handle, int status) {
    return status == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
}

// CMYK JPEGs as print programs write them hold inverted ink values (255
// means no ink), which gives the plain conversion below.
void cmykToRgb(const std::vector<unsigned char>& cmyk, RgbImage& image) {
    size_t count = cmyk.size() / 4;
    image.pixels.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        unsigned k = cmyk[i * 4 + 3];
        for (int c = 0; c < 3; ++c) {
            image.pixels[i * 3 + c] = static_cast<unsigned char>(cmyk[i * 4 + c] * k / 255);
        }
    }
}

// The smallest scale whose result still covers the size the picture is
// shown at.
tjscalingfactor scaleFor(int width, int height, int fitWidth, int fitHeight) {
    if (fitWidth <= 0 || fitHeight <= 0) return {1, 1};
    PictureSize shown = fittedSize(width, height, fitWidth, fitHeight);
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    for (int i = 0; factors && i < count; ++i) {
        tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        if (TJSCALED(width, f) < shown.width || TJSCALED(height, f) < shown.height) continue;
        if (f.num * best.denom < best.num * f.denom) best = f;
    }
    return best;
}

}  // namespace

std::optional<RgbImage> tryDecodeJpeg(std::string_view bytes) {
    return tryDecodeJpegWithin(bytes, kMaxPicturePixels);
}

std::optional<RgbImage> tryDecodeJpegWithin(std::string_view bytes, long long maxPixels,
                                            int fitWidth, int fitHeight) {
    if (!startsLikeJpeg(bytes) || bytes.size() > kMaxPictureBytes) return std::nullopt;
    Handle handle(tjInitDecompress());
    if (!handle) return std::nullopt;
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // The size is set only when the headers up to the first scan were read.
    int status =
        tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace);
    if (!decoded(handle.get(), status) || !pictureSizeAllowed(width, height) ||
        static_cast<long long>(width) * height > maxPixels) {
        return std::nullopt;
    }
    tjscalingfactor scale = scaleFor(width, height, fitWidth, fitHeight);
    width = TJSCALED(width, scale);
    height = TJSCALED(height, scale);

    RgbImage image;
    image.width = width;
    image.height = height;
    size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    const int flags = TJFLAG_LIMITSCANS;
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        std::vector<unsigned char> cmyk(pixelCount * 4);
        if (!decoded(handle.get(), tjDecompress2(handle.get(), data, size, cmyk.data(), width, 0,
                                                 height, TJPF_CMYK, flags))) {
            return std::nullopt;
        }
        cmykToRgb(cmyk, image);
    } else {
        image.pixels.resize(pixelCount * 3);
        if (!decoded(handle.get(), tjDecompress2(handle.get(), data, size, image.pixels.data(),
                                                 width, 0, height, TJPF_RGB, flags))) {
            return std::nullopt;
        }
    }
    return image;
}

std::string encodeJpeg(const RgbImage& image, int quality) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3) {
        throw Error("JPEG-Kodierung: ungültiges Bild");
    }
    Handle handle(tjInitCompress());
    if (!handle) throw Error("JPEG-Kodierung nicht möglich");
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    int status =
        tjCompress2(handle.get(), image.pixels.data(), image.width, 0, image.height, TJPF_RGB,
                    &output, &outputSize, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    std::unique_ptr<unsigned char, BufferFree> owned(output);
    if (status != 0) {
        throw Error(std::string("JPEG-Kodierung fehlgeschlagen: ") + tjGetErrorStr2(handle.get()));
    }
    return std::string(reinterpret_cast<const char*>(output), outputSize);
}

}  // namespace common
