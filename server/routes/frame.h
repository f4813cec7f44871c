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

} // namespace brindle
