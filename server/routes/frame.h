#pragma once

#include "server/api.h"

#include <string>

namespace brindle {

// What the frame around every screen shows (GET /api/frame); fails as unavailable when the store is
// not open.
Json frame_view(ApiContext& context);

// Writes the frame into the page's `first-frame` data element, so the first screen needs no request
// of its own. Leaves the page as it is when the frame cannot be had (the store is not open): the page then
// asks, and shows why.
void write_first_frame(std::string& page, ApiContext& context);

// Writes the first screen's view into the page's `first-view` data element when the page is opened
// at the dashboard (`/` or `/dashboard`): the answer the screen's first request would get, with that
// request's path, so the screen draws its figures without waiting for it. Leaves the page as it is
// for any other address or when the view cannot be had.
void write_first_view(std::string& page, std::string_view page_path, ApiContext& context);

} // namespace brindle
