/*
 * Checks make_receipt_image and the filter around it on images drawn and encoded here. The test
 * picture is red on the left and blue on the right, so a few pixels show whether it was turned or
 * scaled as it should be. Receipts are decoded again and compared with the size they report and,
 * within a margin, with the expected colours. Refused files are told apart by their message.
 */
#include "core/base/failure.h"
#include "core/media/receipt_image.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <vector>
#include <vips/vips.h>

namespace brindle {

namespace {

struct Unref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// A width × height image, its left half red and its right half blue, with an alpha band when asked.
Image two_colours(int width, int height, double alpha = -1) {
    VipsImage* red = nullptr;
    VipsImage* blue = nullptr;
    VipsImage* joined = nullptr;
    double red_pixel[] = {255, 0, 0, alpha};
    double blue_pixel[] = {0, 0, 255, alpha};
    // A negative alpha asks for no alpha band; the fourth value of the pixel arrays is then not
    // used.
    int bands = alpha < 0 ? 3 : 4;
    VipsImage* left = nullptr;
    VipsImage* right = nullptr;
    std::vector<double> ones(bands, 1);
    EXPECT_EQ(vips_black(&left, width / 2, height, "bands", bands, nullptr), 0);
    // The right half takes the odd column: a width of 1201 is split into 600 and 601.
    EXPECT_EQ(vips_black(&right, width - width / 2, height, "bands", bands, nullptr), 0);
    // The black image holds zeros, so 1 × 0 + the pixel's value fills each band with one flat
    // colour.
    EXPECT_EQ(vips_linear(left, &red, ones.data(), red_pixel, bands, nullptr), 0);
    EXPECT_EQ(vips_linear(right, &blue, ones.data(), blue_pixel, bands, nullptr), 0);
    EXPECT_EQ(vips_join(red, blue, &joined, VIPS_DIRECTION_HORIZONTAL, nullptr), 0);
    VipsImage* image = nullptr;
    // vips_linear gives floating-point bands; the test images are meant to hold bytes, as the
    // picked files do.
    EXPECT_EQ(vips_cast(joined, &image, VIPS_FORMAT_UCHAR, nullptr), 0);
    // Each operation holds its own references to its inputs, so giving these up leaves `image`
    // whole.
    for (VipsImage* step : {left, right, red, blue, joined})
        g_object_unref(step);
    // The steps above only filled bands with numbers; this says that they are to be read as sRGB
    // colours.
    image->Type = VIPS_INTERPRETATION_sRGB;
    return Image(image);
}

// The suffix chooses the encoder. The bytes are copied into the string because the buffer belongs
// to GLib and is freed here.
std::string saved(VipsImage* image, const std::string& suffix) {
    void* buffer = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(vips_image_write_to_buffer(image, suffix.c_str(), &buffer, &size, nullptr), 0)
        << vips_error_buffer();
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

std::string jpeg_with_orientation(int width, int height, int orientation) {
    Image image = two_colours(width, height);
    // Only a tag is set: the pixels stay as drawn, width × height, and it is left to the reader of
    // the JPEG to turn them.
    vips_image_set_int(image.get(), "orientation", orientation);
    return saved(image.get(), ".jpg");
}

// The stored receipt decoded again, after checking that it is a JPEG data URL.
Image decoded(const ReceiptImage& receipt) {
    const std::string prefix = "data:image/jpeg;base64,";
    EXPECT_EQ(receipt.data_url.substr(0, prefix.size()), prefix);
    gsize size = 0;
    guchar* bytes = g_base64_decode(receipt.data_url.c_str() + prefix.size(), &size);
    VipsImage* image = vips_image_new_from_buffer(bytes, size, "", nullptr);
    EXPECT_NE(image, nullptr);
    // Decodes every pixel into memory of its own. `image` reads from `bytes` as needed, and both
    // are released below, while the copy is returned.
    VipsImage* copy = vips_image_copy_memory(image);
    EXPECT_NE(copy, nullptr);
    const char* loader = nullptr;
    // Names the loader that recognised the content, so the bytes themselves are shown to be a
    // JPEG, not just the prefix.
    EXPECT_EQ(vips_image_get_string(image, "vips-loader", &loader), 0);
    EXPECT_STREQ(loader, "jpegload_buffer");
    EXPECT_EQ(vips_image_get_width(copy), receipt.width);
    EXPECT_EQ(vips_image_get_height(copy), receipt.height);
    g_object_unref(image);
    g_free(bytes);
    return Image(copy);
}

// Gives one value for each band, so the length also shows whether an alpha band is left.
std::vector<double> pixel(VipsImage* image, int x, int y) {
    double* values = nullptr;
    int count = 0;
    EXPECT_EQ(vips_getpoint(image, &values, &count, x, y, nullptr), 0);
    std::vector<double> pixel(values, values + count);
    g_free(values);
    return pixel;
}

// Within JPEG's error of the expected colour.
void expect_colour(const std::vector<double>& pixel, std::vector<double> expected, const char* where) {
    // Stops before the loop when the lengths differ, since `expected` is indexed by the length of
    // `pixel`.
    ASSERT_EQ(pixel.size(), expected.size()) << where;
    for (std::size_t i = 0; i < pixel.size(); ++i)
        EXPECT_NEAR(pixel[i], expected[i], 40) << where << " band " << i;
}

// An accepted file gives an empty string, which equals none of the messages compared with it.
std::string refusal(std::string_view file) {
    try {
        make_receipt_image(file);
        return "";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.kind(), FailureKind::invalid);
        return failure.what();
    }
}

class ReceiptImages : public ::testing::Test {
  protected:
    // The tests draw their images before make_receipt_image first runs, so they cannot wait for it
    // to start libvips.
    static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("receipt_image_test"), 0); }
};

TEST_F(ReceiptImages, EveryFormatIsScaledToTheWidthOrKept) {
    struct Case {
        const char* suffix;
        int width, height;
        int stored_width, stored_height;
    };
    // Stored heights are 1200 / width × height, rounded: 1300 × 1001 gives 924, and 1201 × 3 gives
    // 2.9975, so 3. The JPEG 4000 wide is decoded at half size first, while the one 1201 wide is
    // too narrow for that and goes through the thumbnail step. At 800 and 1200 wide nothing is
    // scaled, not even a height of 3000.
    const Case cases[] = {
        {".jpg", 4000, 3000, 1200, 900}, {".png", 800, 3000, 800, 3000},   {".webp", 1600, 800, 1200, 600},
        {".gif", 1300, 1001, 1200, 924}, {".heic", 1600, 1200, 1200, 900}, {".jpg", 1201, 3, 1200, 3},
        {".png", 1200, 7, 1200, 7},
    };
    for (const auto& c : cases) {
        Image image = two_colours(c.width, c.height);
        ReceiptImage receipt = make_receipt_image(saved(image.get(), c.suffix));
        EXPECT_EQ(receipt.width, c.stored_width) << c.suffix << c.width;
        EXPECT_EQ(receipt.height, c.stored_height) << c.suffix << c.width;
        Image result = decoded(receipt);
        // Opposite corners show that the halves kept their sides and that the picture fills the
        // frame to its last pixel.
        expect_colour(pixel(result.get(), 0, 0), {255, 0, 0}, c.suffix);
        expect_colour(pixel(result.get(), receipt.width - 1, receipt.height - 1), {0, 0, 255}, c.suffix);
    }
}

TEST_F(ReceiptImages, PhotosComeOutUprightByTheirOrientation) {
    // Orientation 6: the stored image is shown turned a quarter clockwise, so its left half (red)
    // becomes the top.
    ReceiptImage small = make_receipt_image(jpeg_with_orientation(40, 20, 6));
    // The stored 40 × 20 becomes 20 × 40, with the colours meeting at row 20; rows 5 and 35 lie
    // well inside each half.
    EXPECT_EQ(small.width, 20);
    EXPECT_EQ(small.height, 40);
    Image upright = decoded(small);
    expect_colour(pixel(upright.get(), 10, 5), {255, 0, 0}, "top");
    expect_colour(pixel(upright.get(), 10, 35), {0, 0, 255}, "bottom");
    // The output carries no orientation of its own to turn it again.
    EXPECT_LE(vips_image_get_orientation(upright.get()), 1);

    // A phone photo held upright: the width limit applies to the upright image.
    ReceiptImage large = make_receipt_image(jpeg_with_orientation(4000, 3000, 6));
    // Upright, the photo is 3000 × 4000, so the height is 1200 / 3000 × 4000 = 1600. Had the limit
    // been applied to the stored width, the result would be 900 × 1200.
    EXPECT_EQ(large.width, 1200);
    EXPECT_EQ(large.height, 1600);
    Image scaled = decoded(large);
    expect_colour(pixel(scaled.get(), 600, 100), {255, 0, 0}, "top");
    expect_colour(pixel(scaled.get(), 600, 1500), {0, 0, 255}, "bottom");
}

TEST_F(ReceiptImages, TransparencyIsLaidOnWhite) {
    // The hidden pixels are still red or blue: if the alpha band were simply dropped, red would
    // show here instead of white.
    Image clear = two_colours(10, 10, 0);
    Image result = decoded(make_receipt_image(saved(clear.get(), ".png")));
    expect_colour(pixel(result.get(), 2, 2), {255, 255, 255}, "transparent");
    // The opposite case: at full alpha the white behind must not show through.
    Image opaque = two_colours(10, 10, 255);
    expect_colour(pixel(decoded(make_receipt_image(saved(opaque.get(), ".png"))).get(), 2, 2), {255, 0, 0},
                  "opaque");
}

TEST_F(ReceiptImages, RefusesWhatCannotBeDecodedOrIsTooLarge) {
    std::string jpeg = jpeg_with_orientation(400, 300, 1);
    std::string png = saved(two_colours(400, 300).get(), ".png");
    // A JPEG frame of 20000 × 10000 pixels: only the header is needed to refuse it.
    std::string huge = {'\xFF', '\xD8', '\xFF', '\xC0', 0, 17,   8,    '\x27', '\x10', '\x4E', '\x20', 3,  1,
                        0x11,   0,      2,      0x11,   0, 3,    0x11, 0,      '\xFF', '\xDA', 0,      12, 3,
                        1,      0,      2,      0x11,   3, 0x11, 0,    63,     0,      '\xFF', '\xD9'};
    struct Case {
        const char* name;
        std::string file;
        std::string_view message;
    };
    // The SVG must be refused even where libvips could read it, as its loader is not among those
    // opened again. The frame of 20000 × 10000 is 200 megapixels, twice the limit. The file over
    // 25 MB is no image either, but its length is checked first, so it gets the size message.
    const Case cases[] = {
        {"a truncated JPEG", jpeg.substr(0, jpeg.size() / 2), receipt_unreadable_message},
        {"a truncated PNG", png.substr(0, png.size() / 2), receipt_unreadable_message},
        {"text named .jpg", "Receipt: coffee £2.50\n", receipt_unreadable_message},
        {"an empty file", "", receipt_unreadable_message},
        {"an SVG document", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>",
         receipt_unreadable_message},
        {"over 100 megapixels", huge, receipt_too_many_pixels_message},
        {"over 25 MB", std::string(largest_receipt_bytes + 1, '\xFF'), receipt_file_too_large_message},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.file), c.message) << c.name;
    // A file of exactly the limit is decoded (and here refused only as not an image).
    EXPECT_EQ(refusal(std::string(largest_receipt_bytes, ' ')), receipt_unreadable_message);
}

// The filter command writes what make_receipt_image makes, or the message of what it refuses.
TEST_F(ReceiptImages, TheFilterWritesTheReceiptOrTheRefusal) {
    std::string jpeg = jpeg_with_orientation(1600, 900, 1);
    std::istringstream in(jpeg);
    std::ostringstream out;
    ASSERT_EQ(run_receipt_filter(in, out), 0);
    // Makes the same receipt directly; the comparison needs the encoder to give the same bytes for
    // the same input. The height is 1200 / 1600 × 900 = 675.
    ReceiptImage made = make_receipt_image(jpeg);
    EXPECT_EQ(out.str(), "1200 675\n" + made.data_url);

    std::istringstream text("not an image");
    std::ostringstream refused;
    // A refusal must leave the bare message on the output, with no size line before it.
    EXPECT_EQ(run_receipt_filter(text, refused), receipt_refused_status);
    EXPECT_EQ(refused.str(), receipt_unreadable_message);
}

} // namespace

} // namespace brindle
