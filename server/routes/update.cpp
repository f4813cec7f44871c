#include "server/routes/update.h"

#include "server/api.h"
#include "server/update_check.h"

namespace brindle {

namespace {

Json notice_json(const UpdateNotice& notice) {
    Json json{{"version", notice.version}};
    if (!notice.url.empty())
        json["url"] = notice.url;
    return json;
}

} // namespace

EventHub::Event update_event(const UpdateNotice& notice) {
    return {"update", notice_json(notice).dump()};
}

// GET /api/update  {"checks": whether this build looks for updates, "notice": {"version","url"?} or null}
void add_update_routes(RouteTable& routes, const UpdateCheck& check) {
    routes.json("GET", "/api/update", [&check](const http::Request&) {
        auto notice = check.notice();
        return Json{{"checks", check.enabled()}, {"notice", notice ? notice_json(*notice) : Json(nullptr)}};
    });
}

} // namespace brindle
