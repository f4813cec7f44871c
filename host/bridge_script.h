#pragma once

namespace brindle {

// The user script that defines window.__BRINDLE_HOST__ (host/bridge.js, compiled in).
extern const char* const bridge_script;

} // namespace brindle
