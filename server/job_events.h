#pragma once

#include "core/base/job_board.h"
#include "core/store/value.h"
#include "server/event_hub.h"

namespace brindle {

// A job's state as the page reads it: {"id","kind","phase","done","total","unit","status"}, with
// "result" (the starter's answer) once it succeeded and "error": {"code","message"} once it failed.
Json job_state_json(const JobState& state);
// The "job" event carrying that state.
EventHub::Event job_event(const JobState& state);

} // namespace brindle
