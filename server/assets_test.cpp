/*
 * Checks the asset lookup against the files really embedded in the program, then the content types
 * and the filling of a script element on small made-up input. The lookup test takes file names
 * from the table itself, so a rebuilt interface with other names doesn't break it.
 */
#include "server/assets.h"

#include <gtest/gtest.h>

namespace brindle {

// The interface's own files are embedded; whatever they are named, the lookup rule holds.
TEST(Assets, EveryRoutePathReceivesThePageAndFilesKeepTheirType) {
    auto page = find_asset("/index.html");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<html"), std::string::npos);
    EXPECT_EQ(page->content_type, "text/html; charset=utf-8");

    // The empty path and "/" name the page directly, "/invoices/history/" loses its slash first,
    // and "/%64ashboard" decodes to "/dashboard". The routes without a file of their own reach the
    // page by the last fallback.
    for (const char* route : {"", "/", "/dashboard", "/reports", "/invoices/history/", "/log/time/abc/edit",
                              "/no/such/page", "/%64ashboard"}) {
        auto found = find_asset(route);
        ASSERT_TRUE(found) << route;
        EXPECT_EQ(found->path, "/index.html") << route;
    }

    // Without this flag the test would pass when the loop skips every entry and checks nothing.
    bool style_sheet_seen = false;
    for (const auto& asset : embedded_assets()) {
        std::string path = asset.path;
        if (!path.starts_with("/assets/") || !path.ends_with(".css"))
            continue;
        auto found = find_asset(path);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->path, path);
        EXPECT_EQ(found->content_type, "text/css; charset=utf-8");
        // Equal sizes show that the body was decompressed in full.
        EXPECT_EQ(found->body.size(), asset.original_size);
        style_sheet_seen = true;
    }
    EXPECT_TRUE(style_sheet_seen);
}

TEST(Assets, ContentTypesFollowTheExtension) {
    // ".htaccess" has a dot but no listed extension, so it gets the general binary type.
    const std::pair<const char*, const char*> cases[] = {
        {"/a.js", "text/javascript; charset=utf-8"}, {"/brindle-logo.png", "image/png"},
        {"/favicon.svg", "image/svg+xml"},           {"/manifest.webmanifest", "application/manifest+json"},
        {"/.htaccess", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases)
        EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(Assets, DataIsWrittenIntoItsScriptSoNoTextInItCanEndTheElement) {
    const std::string empty = "<script type=\"application/json\" id=\"first-frame\"></script>";
    std::string page = "<body>" + empty + "<script src=\"/a.js\"></script></body>";
    ASSERT_TRUE(fill_json_script(page, "first-frame", R"({"name":"</script><b>A & B</b>"})"));
    EXPECT_EQ(page, R"(<body><script type="application/json" id="first-frame">)"
                    R"({"name":"\u003c/script\u003e\u003cb\u003eA \u0026 B\u003c/b\u003e"})"
                    R"(</script><script src="/a.js"></script></body>)");

    // Only an empty element of that id is filled: a page without one, or already filled, stays as it was.
    for (std::string other : {std::string("<body></body>"), page}) {
        // The loop variable is a copy, so it can be passed for editing; `before` keeps the text to
        // compare with. The second page was filled above, so its element is no longer empty.
        std::string before = other;
        EXPECT_FALSE(fill_json_script(other, "first-frame", "{}"));
        EXPECT_EQ(other, before);
    }
}

} // namespace brindle
