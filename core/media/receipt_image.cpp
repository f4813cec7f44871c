/*
 * Turns the bytes of an image file into a JPEG data URL through libvips. make_receipt_image checks
 * the byte count, then the pixel count from the header, and only then decodes by one of three
 * routes, chosen by upright width and format. The routes meet again for colour, transparency and
 * encoding. Each image step goes through run(), which either owns the result or throws the
 * unreadable failure. run_receipt_filter puts the same work between two streams and turns a
 * Failure into a message and an exit status.
 */
#include "core/media/receipt_image.h"

#include "core/base/base64.h"
#include "core/base/failure.h"

#include <cmath>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <vips/vips.h>

namespace brindle {

namespace {

// Decoders are limited to the formats a receipt comes in; every other loader libvips carries
// (documents, scientific formats, other libraries' wrappers) stays blocked.
void start_vips() {
    static std::once_flag started;
    std::call_once(started, [] {
        // A throw in here leaves the once_flag unset, so the next receipt tries the initialisation
        // again.
        if (VIPS_INIT("brindle") != 0)
            return;
        vips_block_untrusted_set(TRUE);
        // Blocking a class blocks every loader derived from it, so this must come before the
        // exceptions below.
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : {"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadWebp",
                                   "VipsForeignLoadNsgif", "VipsForeignLoadHeif"})
            vips_operation_block_set(loader, FALSE);
        // Each receipt is made once: caching operations would only hold on to memory.
        vips_cache_set_max(0);
    });
}

struct Unref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// libvips gathers its error texts in one buffer for the process; clearing it keeps one file's
// errors from piling up behind the next.
[[noreturn]] void unreadable() {
    vips_error_clear();
    throw Failure(std::string(receipt_unreadable_message), FailureKind::invalid);
}

// Runs one libvips step that writes a new image, owning the result.
template <typename Step> Image run(Step step) {
    VipsImage* out = nullptr;
    if (step(&out) != 0 || out == nullptr)
        unreadable();
    return Image(out);
}

// EXIF orientations 5 to 8 include a quarter turn: a photo stored as 4000 × 3000 with orientation
// 6 stands 3000 × 4000.
bool swaps_sides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

} // namespace

int receipt_height(int width, int height) {
    if (width <= receipt_width)
        return height;
    // Halves round up: 2400 × 1601 gives 800.5, stored as 801.
    return static_cast<int>(std::floor(static_cast<double>(receipt_width) / width * height + 0.5));
}

ReceiptImage make_receipt_image(std::string_view file) {
    if (file.size() > largest_receipt_bytes)
        throw Failure(std::string(receipt_file_too_large_message), FailureKind::invalid);
    start_vips();
    // libvips reads from this memory without copying it, so `file` must outlive every image made
    // below.
    void* data = const_cast<char*>(file.data());

    // The header alone: the size is known before any pixel is decoded.
    Image header = run([&](VipsImage** out) {
        *out = vips_image_new_from_buffer(data, file.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        return *out ? 0 : -1;
    });
    // Held in 64 bits so that the product below cannot overflow an int.
    std::int64_t stored_width = vips_image_get_width(header.get());
    std::int64_t stored_height = vips_image_get_height(header.get());
    if (stored_width * stored_height > largest_receipt_pixels)
        throw Failure(std::string(receipt_too_many_pixels_message), FailureKind::invalid);
    bool swap = swaps_sides(vips_image_get_orientation(header.get()));
    int width = static_cast<int>(swap ? stored_height : stored_width);
    int height = static_cast<int>(swap ? stored_width : stored_height);
    header.reset();

    // A JPEG can be decoded at a half, a quarter or an eighth of its size, which saves most of the
    // decoding; take the smallest that is still wider than the receipt, then scale the rest of the way.
    int jpeg_shrink = 1;
    const char* loader = vips_foreign_find_load_buffer(data, file.size());
    if (loader && std::string_view(loader) == "VipsForeignLoadJpegBuffer")
        for (int shrink : {8, 4, 2})
            if (width / shrink >= receipt_width) {
                // At width 5000, an eighth gives 625 and a quarter 1250, so 4 is taken; at 2399
                // even a half gives 1199, and the factor stays 1.
                jpeg_shrink = shrink;
                break;
            }

    Image image;
    if (jpeg_shrink > 1) {
        Image loaded = run([&](VipsImage** out) {
            *out = vips_image_new_from_buffer(data, file.size(), "", "shrink", jpeg_shrink, "fail_on",
                                              VIPS_FAIL_ON_TRUNCATED, nullptr);
            return *out ? 0 : -1;
        });
        Image upright = run([&](VipsImage** out) { return vips_autorot(loaded.get(), out, nullptr); });
        // Each side has its own factor, because the reduced decode rounds to whole pixels and a
        // single factor could miss the intended height by one.
        double across = static_cast<double>(receipt_width) / vips_image_get_width(upright.get());
        double down =
            static_cast<double>(receipt_height(width, height)) / vips_image_get_height(upright.get());
        image = run([&](VipsImage** out) {
            return vips_resize(upright.get(), out, across, "vscale", down, nullptr);
        });
    } else if (width > receipt_width) {
        // Shrinks while decoding where the format allows (JPEG), turns upright, then scales to the
        // exact size.
        int target = receipt_height(width, height);
        // Forcing the size makes libvips take both sides as given instead of fitting the image
        // inside them.
        image = run([&](VipsImage** out) {
            return vips_thumbnail_buffer(data, file.size(), out, receipt_width, "height", target, "size",
                                         VIPS_SIZE_FORCE, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
        });
    } else {
        Image loaded = run([&](VipsImage** out) {
            *out =
                vips_image_new_from_buffer(data, file.size(), "", "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
            return *out ? 0 : -1;
        });
        image = run([&](VipsImage** out) { return vips_autorot(loaded.get(), out, nullptr); });
    }

    // Comes before flattening, so that grey or CMYK images have the three bands the white
    // background is given for.
    image = run([&](VipsImage** out) {
        return vips_colourspace(image.get(), out, VIPS_INTERPRETATION_sRGB, nullptr);
    });
    if (vips_image_hasalpha(image.get())) {
        VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
        image = run(
            [&](VipsImage** out) { return vips_flatten(image.get(), out, "background", white, nullptr); });
        vips_area_unref(VIPS_AREA(white));
    }
    image = run([&](VipsImage** out) { return vips_cast(image.get(), out, VIPS_FORMAT_UCHAR, nullptr); });

    void* jpeg = nullptr;
    std::size_t jpeg_size = 0;
    // libvips computes pixels on demand, so a truncated file may fail only here. Stripping the
    // orientation tag loses nothing, as the pixels are already upright.
    if (vips_jpegsave_buffer(image.get(), &jpeg, &jpeg_size, "Q", 70, "strip", TRUE, nullptr) != 0)
        unreadable();
    std::unique_ptr<void, decltype(&g_free)> owned(jpeg, &g_free);

    ReceiptImage receipt;
    receipt.width = vips_image_get_width(image.get());
    receipt.height = vips_image_get_height(image.get());
    receipt.data_url = "data:image/jpeg;base64," +
                       base64_encode(std::string_view(static_cast<const char*>(jpeg), jpeg_size));
    return receipt;
}

int run_receipt_filter(std::istream& in, std::ostream& out) {
    std::string file;
    char buffer[65536];
    // The last, short block makes read() fail, yet gcount() still reports its bytes.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        file.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Stops at the first block past the limit; make_receipt_image then refuses the file by its
        // size.
        if (file.size() > largest_receipt_bytes)
            break;
    }
    try {
        ReceiptImage receipt = make_receipt_image(file);
        out << std::to_string(receipt.width) << ' ' << std::to_string(receipt.height) << '\n'
            << receipt.data_url;
    } catch (const Failure& failure) {
        out << failure.what();
        out.flush();
        return receipt_refused_status;
    }
    out.flush();
    // Checked after the flush, so an answer that could not be written out does not count as
    // success.
    return out ? 0 : 1;
}

} // namespace brindle
