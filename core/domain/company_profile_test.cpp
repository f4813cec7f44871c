/*
 * Exercises saving, reading back and drawing the company profile against a real store in a
 * temporary directory, and the image checks its logo goes through. Most profile tests go through
 * one path: take the form the screen would show, lay some changes over it, save it whole, then
 * look at the stored row. Tests that need a state the save would refuse write to the store
 * directly instead. The image tests need no store and feed hand-built headers to the functions
 * that tell an image's type and size. Those samples hold just enough bytes to be recognised, not
 * whole pictures.
 */
#include "core/base/failure.h"
#include "core/domain/company_profile.h"
#include "core/domain/data_url.h"
#include "core/store/seeding.h"
#include "core/store/store.h"
#include "tests/support/image_headers.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

// The PNG signature followed by text: enough to be recognised as a PNG, but with no header chunk
// to read a size from, so as a logo it is refused.
const std::string png_bytes = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a picture";
// A header that states 240 × 80, which is what a PNG logo needs to be accepted.
const std::string png_logo = brindle::testing::png_header(240, 80);
// The XML declaration and the comment stand before the root element, so recognising this as SVG
// means reading past both. It states no width, height or viewBox.
const std::string svg_bytes =
    "<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

// Each test gets a fresh store that already holds the profile row, since SetUp runs before every
// one of them.
class CompanyProfile : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so the store goes before the clock it was given and
    // before the directory its file lies in. Keep the store last.
    testing::TemporaryDirectory directory;
    // The time stands still, so a test can compare updatedAt with an exact value.
    FixedClock clock{1'760'000'000'000};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    void SetUp() override { ensure_company_profile(*store); }

    Json form() { return company_profile_view(*store)["form"]; }
    // Dereferences the result unchecked, so row 1 must exist when this is called.
    Json stored() { return *store->get("companyProfile", 1); }

    // Sends a complete form, as the screen does: the fields not named in `changes` keep their
    // present values. The view holds the logo beside the form, not in it, so it is added
    // separately; otherwise a save of other fields would not send the logo back.
    Json save(Json changes) {
        Json fields = form();
        fields["logoDataUrl"] = company_profile_view(*store)["logoDataUrl"];
        for (const auto& member : changes.items())
            fields[member.key()] = member.value();
        save_company_profile(*store, fields);
        return stored();
    }

    // Answers the message of the refusal, or "saved" when there was none. In that case the logo
    // stays in the store for whatever the test does next.
    std::string refusal(const std::string& logo) {
        try {
            save({{"logoDataUrl", logo}});
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.kind(), FailureKind::invalid);
            return failure.what();
        }
        return "saved";
    }
};

} // namespace

TEST_F(CompanyProfile, FreshStoreShowsTheDefaults) {
    Json fields = form();
    EXPECT_EQ(fields["country"], "United Kingdom");
    EXPECT_EQ(fields["signoffMessage"], "Thank you for your business.");
    // 6 April, the first day of the UK tax year.
    EXPECT_EQ(fields["fyMonth"], 4);
    EXPECT_EQ(fields["fyDay"], 6);
    EXPECT_EQ(fields["name"], "");
    EXPECT_EQ(company_profile_view(*store)["logoDataUrl"], "");
}

TEST_F(CompanyProfile, SavesTrimmedFieldsAndRemovesEmptiedOnes) {
    Json full = save({{"name", "  Acme Ltd "},
                      {"email", "hello@acme.test"},
                      {"line2", "Suite 4"},
                      {"postcode", "sw1a 1aa"},
                      {"paymentTerms", "30 days"},
                      {"emailSignature", "Kind regards,\nJo"},
                      {"bankName", "Barclays"},
                      {"sortCode", "12-34-56"},
                      {"accountNumber", "12345678"},
                      {"fyMonth", 5},
                      {"fyDay", 1}});
    EXPECT_EQ(full["name"], "Acme Ltd");
    EXPECT_EQ(full["address"]["postcode"], "sw1a 1aa"); // capitals are only how the screen shows it
    EXPECT_EQ(full["address"]["line2"], "Suite 4");
    EXPECT_FALSE(full["address"].contains("county"));
    EXPECT_EQ(full["banking"],
              (Json{{"bankName", "Barclays"}, {"sortCode", "12-34-56"}, {"accountNumber", "12345678"}}));
    // 1 May differs from the default of 6 April, so it is stored.
    EXPECT_EQ(full["financialYearStart"], (Json{{"month", 5}, {"day", 1}}));
    EXPECT_EQ(full["updatedAt"], instant_value(clock.now()));

    // A text of spaces counts as empty once trimmed, and the banking object goes only because all
    // three of its fields are blank here.
    Json cleared = save({{"email", " "},
                         {"line2", ""},
                         {"signoffMessage", ""},
                         {"bankName", ""},
                         {"sortCode", "  "},
                         {"accountNumber", ""},
                         {"fyMonth", 4},
                         {"fyDay", 6}});
    // The year start is gone because 6 April is the default, and the default is not stored.
    for (const char* gone : {"email", "signoffMessage", "banking", "financialYearStart"})
        EXPECT_FALSE(cleared.contains(gone)) << gone;
    EXPECT_FALSE(cleared["address"].contains("line2"));
    EXPECT_EQ(cleared["paymentTerms"], "30 days");
    // An emptied sign-off shows the default again when the screen opens.
    EXPECT_EQ(form()["signoffMessage"], "Thank you for your business.");
}

TEST_F(CompanyProfile, BankingPresentWhenAnyFieldIsFilled) {
    Json saved = save({{"sortCode", " 12-34-56 "}});
    // One filled field is enough to store the object, and the other two are then present as empty
    // strings.
    EXPECT_EQ(saved["banking"], (Json{{"bankName", ""}, {"sortCode", "12-34-56"}, {"accountNumber", ""}}));
}

TEST_F(CompanyProfile, AddsTheRowWhenMissing) {
    // Removes the row that SetUp added, so the save below has to create it.
    store->write({"companyProfile"}, [](Transaction& t) { t.clear("companyProfile"); });
    EXPECT_EQ(form()["country"], "United Kingdom");
    // Calls the save directly, with no logo or banking members at all, to show that a form may
    // leave them out.
    save_company_profile(*store, Json{{"name", "Solo"},
                                      {"line1", ""},
                                      {"town", ""},
                                      {"postcode", ""},
                                      {"country", "United Kingdom"},
                                      {"fyMonth", 4},
                                      {"fyDay", 6}});
    Json saved = stored();
    EXPECT_EQ(saved["name"], "Solo");
    EXPECT_EQ(saved["id"], 1);
    EXPECT_FALSE(saved.contains("banking"));
    EXPECT_FALSE(saved.contains("logoDataUrl"));
}

TEST_F(CompanyProfile, RefusesDaysTheFormDoesNotOffer) {
    // Refused although April has 30 days: the limit on the day does not depend on the month.
    EXPECT_THROW(save({{"fyDay", 29}}), Failure);
    EXPECT_THROW(save({{"fyMonth", 13}}), Failure);
    // A number where text belongs is refused, not converted.
    EXPECT_THROW(save({{"name", 5}}), Failure);
}

TEST_F(CompanyProfile, LogoIsCheckedByItsBytes) {
    // A PNG named as a JPEG is stored as what it is.
    Json saved = save({{"logoDataUrl", base64_data_url("image/jpeg", png_logo)}});
    // The type in the stored URL comes from the bytes, so image/jpeg has become image/png.
    EXPECT_EQ(saved["logoDataUrl"], base64_data_url("image/png", png_logo));
    // The name is still empty, so a profile without one can be saved.
    EXPECT_EQ(form()["name"], "");

    EXPECT_EQ(save({{"logoDataUrl", base64_data_url("image/svg+xml", svg_bytes)}})["logoDataUrl"],
              base64_data_url("image/svg+xml", svg_bytes));

    // The 25 bytes of png_bytes come on top of the 2 MiB of filler. These bytes also lack a
    // readable size, so the message expected below shows that the length is checked first.
    std::string two_megabytes = png_bytes + std::string(2 * 1024 * 1024, 'x');
    EXPECT_EQ(refusal(base64_data_url("image/png", two_megabytes)), logo_too_large_message);
    EXPECT_EQ(refusal(base64_data_url("image/png", "just some text")), logo_not_image_message);
    EXPECT_EQ(refusal(base64_data_url("image/png", png_bytes)), logo_not_image_message); // no IHDR
    // An svg element inside another document does not make it an SVG; the root element decides.
    EXPECT_EQ(refusal(base64_data_url("image/svg+xml", "<html><svg/></html>")), logo_not_image_message);
    EXPECT_EQ(refusal("https://example.test/logo.png"), logo_not_image_message);
    EXPECT_EQ(refusal("data:image/png;base64,@@@"), logo_not_image_message);

    // Removing the logo removes the field.
    EXPECT_FALSE(save({{"logoDataUrl", ""}}).contains("logoDataUrl"));
}

TEST_F(CompanyProfile, KeepsAStoredLogoSentBackUnchanged) {
    // An import may have brought a logo the screen itself would refuse.
    std::string large = base64_data_url("image/png", png_bytes + std::string(2 * 1024 * 1024, 'x'));
    // Goes straight to the store, past the checks of save_company_profile.
    store->update("companyProfile", 1, Json{{"logoDataUrl", large}});
    EXPECT_EQ(save({{"name", "Kept"}})["logoDataUrl"], large);
}

// The size comes from the header alone, so that a file of a few bytes stating a huge image is caught
// before anything decodes it.
TEST(DataUrl, ReadsImageSizesFromHeaders) {
    // Little-endian numbers, as GIF and WebP store them: 300 is 0x012C and becomes the bytes 2C
    // 01.
    auto le16 = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    auto le24 = [](int v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>(v >> 16)};
    };
    auto le32 = [&](int v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    // One GIF image: the 0x2C separator, eight bytes of position and size, a flags byte, the code
    // size, a data block of one byte and the empty block that ends the data. Lengths are given
    // explicitly because the literals contain zero bytes.
    std::string frame = std::string("\x2C", 1) + std::string(8, '\0') + std::string(1, '\0') + "\x02" +
                        std::string("\x01\x00", 2) + std::string(1, '\0');
    std::string gif = "GIF89a" + le16(300) + le16(200) + std::string("\0\0\0", 3) + frame + frame + "\x3B";
    std::string anmf = "ANMF" + le32(2) + "xx";
    // The extended WebP header stores each side less one, so 639 and 479 mean 640 × 480. The three
    // ANMF chunks are the frames to be counted.
    std::string webp_x = "RIFF" + le32(0) + "WEBPVP8X" + le32(10) + std::string(4, '\0') + le24(639) +
                         le24(479) + anmf + anmf + anmf;
    // Lossless WebP packs both sides, each less one, into 14 bits apiece with the width lowest: 99
    // and 49 mean 100 × 50.
    std::string webp_l =
        std::string("RIFF\0\0\0\0WEBPVP8L\0\0\0\0\x2F", 21) + le32((49 << 14) | 99) + std::string(8, '\0');
    std::string webp = std::string("RIFF\0\0\0\0WEBPVP8 \0\0\0\0", 20) +
                       std::string("\0\0\0\x9D\x01\x2A", 6) + le16(320) + le16(240) + std::string(4, '\0');
    // The first segment has to be skipped by its length of 4, which counts its own two bytes. The
    // frame header then gives the height before the width, high byte first: 0x012C is 300 and
    // 0x0258 is 600.
    std::string jpeg = std::string("\xFF\xD8\xFF\xE0\x00\x04..\xFF\xC2\x00\x0B\x08", 13) +
                       std::string("\x01\x2C\x02\x58", 4) + std::string(6, '\0');
    // An empty size means that none can be read. An SVG that states none is different: it is still
    // an image, with a size of 0 × 0.
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<ImageSize> size;
    } cases[] = {
        {"png", testing::png_header(20000, 20000), ImageSize{20000, 20000, 1}},
        {"animated png", testing::png_header(100, 50, 7), ImageSize{100, 50, 7}},
        {"png without IHDR", png_bytes, std::nullopt},
        {"progressive jpeg", jpeg, ImageSize{600, 300, 1}},
        {"jpeg without a frame header", std::string("\xFF\xD8\xFF\xE0\x00\x04..", 8), std::nullopt},
        {"gif of two images", gif, ImageSize{300, 200, 2}},
        {"animated webp", webp_x, ImageSize{640, 480, 3}},
        {"lossless webp", webp_l, ImageSize{100, 50, 1}},
        {"lossy webp", webp, ImageSize{320, 240, 1}},
        {"svg width and height", "<svg width=\"120px\" height='80' viewBox=\"0 0 12 8\">",
         ImageSize{120, 80, 1}},
        {"svg viewBox", "<svg width=\"100%\" viewBox=\"0,0 20000 20000\"/>", ImageSize{20000, 20000, 1}},
        {"svg stating no size", svg_bytes, ImageSize{0, 0, 1}},
        {"not an image", "plain text", std::nullopt},
    };
    for (const auto& c : cases) {
        auto size = image_size(c.bytes);
        // Has to be an ASSERT: going on after a mismatch would dereference an empty optional
        // below.
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.name;
        if (!size)
            continue;
        EXPECT_EQ(size->width, c.size->width) << c.name;
        EXPECT_EQ(size->height, c.size->height) << c.name;
        EXPECT_EQ(size->frames, c.size->frames) << c.name;
    }
    // The two sides give 10^18, which still fits in 64 bits; the million frames take it past the
    // end, and the count stops at the largest value instead of wrapping.
    EXPECT_EQ((ImageSize{1'000'000'000, 1'000'000'000, 1'000'000}).pixels(), INT64_MAX);
}

// A logo over the receipts' pixel limit, counting every frame, is refused on save; one stored anyway (by
// an import) is kept but never drawn.
TEST_F(CompanyProfile, LogoOverThePixelLimitIsRefusedAndNotDrawn) {
    // 10000 × 10000 is 100 million pixels and passes; two such frames make 200 million and do not.
    // The small SVG states no size, so it counts as 0 pixels.
    struct Case {
        const char* name;
        std::string url;
        bool drawn;
    } cases[] = {
        {"20000 × 20000 png", base64_data_url("image/png", testing::png_header(20000, 20000)), false},
        {"10000 × 10000 png", base64_data_url("image/png", testing::png_header(10000, 10000)), true},
        {"animation of two 10000 × 10000 frames",
         base64_data_url("image/png", testing::png_header(10000, 10000, 2)), false},
        {"svg of 20000 × 20000", base64_data_url("image/svg+xml", "<svg width=\"20000\" height=\"20000\"/>"),
         false},
        {"svg with a huge viewBox", base64_data_url("image/svg+xml", "<svg viewBox=\"0 0 1e6 1e6\"/>"),
         false},
        {"small svg", base64_data_url("image/svg+xml", svg_bytes), true},
    };
    for (const auto& c : cases) {
        // This comes before the update because a logo equal to the stored one is accepted
        // unchecked.
        EXPECT_EQ(refusal(c.url), c.drawn ? "saved" : logo_too_many_pixels_message) << c.name;
        store->update("companyProfile", 1, Json{{"logoDataUrl", c.url}});
        EXPECT_EQ(drawable_logo(stored()), c.drawn ? std::optional(c.url) : std::nullopt) << c.name;
    }
}

TEST(DataUrl, SniffsImageTypes) {
    struct Case {
        std::string bytes;
        std::optional<std::string> type;
    };
    // RIFF alone is not enough, as the AVI case shows. For SVG, a byte order mark and spaces may
    // come first, but the element's name must end after "svg".
    const Case cases[] = {
        {png_bytes, "image/png"},
        {std::string("\xFF\xD8\xFF\xE0", 4), "image/jpeg"},
        {"GIF89a....", "image/gif"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
        {std::string("RIFF\x10\0\0\0AVI LIST", 16), std::nullopt},
        {svg_bytes, "image/svg+xml"},
        {"\xEF\xBB\xBF  <svg>", "image/svg+xml"},
        {"<svgfoo/>", std::nullopt},
        {"<!DOCTYPE html><html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sniff_image_type(c.bytes), c.type) << c.bytes;
}

} // namespace brindle
