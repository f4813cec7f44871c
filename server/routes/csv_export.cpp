#include "core/exchange/csv_export.h"

#include "server/api.h"
#include "server/downloads.h"
#include "server/store_host.h"

#include <memory>

namespace brindle {

namespace {

constexpr const char* csv_type = "text/csv; charset=utf-8";
constexpr const char* files_path = "/api/exports/csv/";
constexpr const char* templates_path = "/api/exports/csv-templates/";

Json file_list(std::string_view path, bool templates) {
    Json files = Json::array();
    for (const auto& file : csv_files()) {
        std::string name(templates ? file.template_name : file.name);
        files.push_back(Json{{"name", name}, {"url", std::string(path) + name}});
    }
    return Json{{"files", std::move(files)}};
}

} // namespace

// GET /api/exports/csv: the four files of "Export Data (CSV)", in the order they are saved, each with
//   the address it downloads from. Fails as every view does when the store is not open.
// GET /api/exports/csv/NAME: one of them, streamed from one consistent state of the store.
// GET /api/exports/csv-templates: the four templates; GET /api/exports/csv-templates/NAME: one of them.
void add_csv_export_routes(RouteTable& routes, ApiContext& context) {
    routes.json("GET", "/api/exports/csv", [&context](const http::Request&) {
        context.stores.store();
        return file_list(files_path, false);
    });
    routes.download("/api/exports/csv/([^/]+)", [&context](const http::Request& request) {
        const CsvFile* file = csv_file_named(request.captures.at(0));
        if (!file)
            throw Failure("There is no such file to export.", FailureKind::not_found);
        auto parts = std::make_shared<CsvTableExport>(context.stores.store(), file->table);
        http::Response response = attachment(file->name, csv_type);
        response.body_source = [parts] { return parts->next(); };
        return response;
    });
    routes.json("GET", "/api/exports/csv-templates",
                [](const http::Request&) { return file_list(templates_path, true); });
    routes.download("/api/exports/csv-templates/([^/]+)", [](const http::Request& request) {
        const CsvFile* file = csv_template_named(request.captures.at(0));
        if (!file)
            throw Failure("There is no such template.", FailureKind::not_found);
        http::Response response = attachment(file->template_name, csv_type);
        response.body = csv_template_text(*file);
        return response;
    });
}

} // namespace brindle
