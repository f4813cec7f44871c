/*
 * Turns a job's state into the JSON the page reads and wraps that text as a hub event.
 */
#include "server/job_events.h"

#include "server/api.h"

namespace brindle {

namespace {

// With no default case, a value outside the enumerators also reads "running".
std::string_view status_name(JobState::Status status) {
    switch (status) {
    case JobState::Status::running:
        break;
    case JobState::Status::succeeded:
        return "succeeded";
    case JobState::Status::failed:
        return "failed";
    }
    return "running";
}

} // namespace

Json job_state_json(const JobState& state) {
    Json json{{"id", state.id},
              {"kind", state.kind},
              {"phase", state.phase},
              {"done", state.done},
              {"total", state.total},
              {"unit", state.unit},
              {"status", status_name(state.status)}};
    if (state.status == JobState::Status::succeeded) {
        // Parsing with exceptions off yields a discarded value for malformed text, and the page
        // then gets a null result.
        Json result = Json::parse(state.result_json, nullptr, false);
        json["result"] = result.is_discarded() ? Json(nullptr) : std::move(result);
    } else if (state.status == JobState::Status::failed) {
        json["error"] =
            Json{{"code", RouteTable::error_answer(state.failure_kind).code}, {"message", state.message}};
    }
    return json;
}

EventHub::Event job_event(const JobState& state) {
    // The replace handler turns invalid UTF-8, say in a message, into U+FFFD where dump would
    // otherwise throw.
    return {"job", job_state_json(state).dump(-1, ' ', false, Json::error_handler_t::replace)};
}

} // namespace brindle
