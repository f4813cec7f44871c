#include "core/base/failure.h"
#include "core/domain/company_profile.h"
#include "core/domain/data_url.h"
#include "core/store/seeding.h"
#include "core/store/store.h"
#include "tests/support/temporary_directory.h"

#include <gtest/gtest.h>

namespace brindle {

namespace {

const std::string png_bytes = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a picture";
const std::string svg_bytes =
    "<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

class CompanyProfile : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    FixedClock clock{1'760'000'000'000};
    std::unique_ptr<Store> store = Store::open(directory / "brindle.db", clock);

    void SetUp() override { ensure_company_profile(*store); }

    Json form() { return company_profile_view(*store)["form"]; }
    Json stored() { return *store->get("companyProfile", 1); }

    Json save(Json changes) {
        Json fields = form();
        fields["logoDataUrl"] = company_profile_view(*store)["logoDataUrl"];
        for (const auto& member : changes.items())
            fields[member.key()] = member.value();
        save_company_profile(*store, fields);
        return stored();
    }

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
    EXPECT_EQ(full["financialYearStart"], (Json{{"month", 5}, {"day", 1}}));
    EXPECT_EQ(full["updatedAt"], instant_value(clock.now()));

    Json cleared = save({{"email", " "},
                         {"line2", ""},
                         {"signoffMessage", ""},
                         {"bankName", ""},
                         {"sortCode", "  "},
                         {"accountNumber", ""},
                         {"fyMonth", 4},
                         {"fyDay", 6}});
    for (const char* gone : {"email", "signoffMessage", "banking", "financialYearStart"})
        EXPECT_FALSE(cleared.contains(gone)) << gone;
    EXPECT_FALSE(cleared["address"].contains("line2"));
    EXPECT_EQ(cleared["paymentTerms"], "30 days");
    // An emptied sign-off shows the default again when the screen opens.
    EXPECT_EQ(form()["signoffMessage"], "Thank you for your business.");
}

TEST_F(CompanyProfile, BankingPresentWhenAnyFieldIsFilled) {
    Json saved = save({{"sortCode", " 12-34-56 "}});
    EXPECT_EQ(saved["banking"], (Json{{"bankName", ""}, {"sortCode", "12-34-56"}, {"accountNumber", ""}}));
}

TEST_F(CompanyProfile, AddsTheRowWhenMissing) {
    store->write({"companyProfile"}, [](Transaction& t) { t.clear("companyProfile"); });
    EXPECT_EQ(form()["country"], "United Kingdom");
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
    EXPECT_THROW(save({{"fyDay", 29}}), Failure);
    EXPECT_THROW(save({{"fyMonth", 13}}), Failure);
    EXPECT_THROW(save({{"name", 5}}), Failure);
}

TEST_F(CompanyProfile, LogoIsCheckedByItsBytes) {
    // A PNG named as a JPEG is stored as what it is.
    Json saved = save({{"logoDataUrl", base64_data_url("image/jpeg", png_bytes)}});
    EXPECT_EQ(saved["logoDataUrl"], base64_data_url("image/png", png_bytes));
    EXPECT_EQ(form()["name"], "");

    EXPECT_EQ(save({{"logoDataUrl", base64_data_url("image/svg+xml", svg_bytes)}})["logoDataUrl"],
              base64_data_url("image/svg+xml", svg_bytes));

    std::string two_megabytes = png_bytes + std::string(2 * 1024 * 1024, 'x');
    EXPECT_EQ(refusal(base64_data_url("image/png", two_megabytes)), logo_too_large_message);
    EXPECT_EQ(refusal(base64_data_url("image/png", "just some text")), logo_not_image_message);
    EXPECT_EQ(refusal(base64_data_url("image/svg+xml", "<html><svg/></html>")), logo_not_image_message);
    EXPECT_EQ(refusal("https://example.test/logo.png"), logo_not_image_message);
    EXPECT_EQ(refusal("data:image/png;base64,@@@"), logo_not_image_message);

    // Removing the logo removes the field.
    EXPECT_FALSE(save({{"logoDataUrl", ""}}).contains("logoDataUrl"));
}

TEST_F(CompanyProfile, KeepsAStoredLogoSentBackUnchanged) {
    // An import may have brought a logo the screen itself would refuse.
    std::string large = base64_data_url("image/png", png_bytes + std::string(2 * 1024 * 1024, 'x'));
    store->update("companyProfile", 1, Json{{"logoDataUrl", large}});
    EXPECT_EQ(save({{"name", "Kept"}})["logoDataUrl"], large);
}

TEST(DataUrl, SniffsImageTypes) {
    struct Case {
        std::string bytes;
        std::optional<std::string> type;
    };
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
