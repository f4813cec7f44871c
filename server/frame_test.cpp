#include "core/domain/data_url.h"
#include "server/testing/live_server.h"
#include "tests/support/image_headers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace brindle {

// Every window draws the frame's logo at each start: one over the pixel limit, as an import may have
// stored, is left out of the frame and the page's first frame.
TEST(Frame, LeavesOutALogoOverThePixelLimit) {
    struct Case {
        const char* name;
        std::string logo;
        bool drawn;
    } cases[] = {
        {"20000 × 20000", base64_data_url("image/png", testing::png_header(20000, 20000)), false},
        {"400 × 100", base64_data_url("image/png", testing::png_header(400, 100)), true},
    };
    for (const auto& c : cases) {
        testing::LiveServer server{[&](Store& store) {
            store.put("companyProfile", Json{{"id", 1}, {"name", "Acme"}, {"logoDataUrl", c.logo}});
        }};
        Json frame = Json::parse(server.get("/api/frame").body);
        EXPECT_EQ(frame["companyName"], "Acme") << c.name;
        EXPECT_EQ(frame.contains("logoDataUrl"), c.drawn) << c.name;
        std::string page = server.get("/").body;
        EXPECT_EQ(page.find(c.logo) != std::string::npos, c.drawn) << c.name;
    }
}

} // namespace brindle
