/*
 * Keeps text values by key in one JSON file. Nothing is cached: each public call takes the mutex,
 * loads the whole file and, if it changes something, writes the whole file back. load and save do
 * not lock, so they must be called with the mutex held, and public methods must not call one
 * another because the mutex is not recursive.
 */
#include "core/store/preferences.h"

#include "core/base/failure.h"
#include "core/base/log.h"
#include "core/store/data_directory.h"

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace brindle {

Preferences::Preferences(std::filesystem::path file) : m_file(std::move(file)) {}

std::map<std::string, std::string> Preferences::load() {
    std::ifstream in(m_file);
    // A file that cannot be opened, as on a first launch, counts as no values.
    if (!in)
        return {};
    std::map<std::string, std::string> values;
    try {
        auto json = nlohmann::json::parse(in);
        // Values that are not strings are passed over, so the next save drops them from the file.
        for (const auto& [key, value] : json.items())
            if (value.is_string())
                values[key] = value.get<std::string>();
    } catch (const nlohmann::json::exception&) {
        log_line("Device preferences in " + m_file.string() + " could not be read; starting from defaults.");
    }
    return values;
}

void Preferences::save(const std::map<std::string, std::string>& values) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values)
        json[key] = value;
    // Beside the real file, so the rename stays within one file system and replaces it in one
    // step; a failed write leaves the old file as it was.
    std::filesystem::path temporary = m_file;
    temporary += ".tmp";
    std::error_code error;
    make_private_file(temporary, error);
    if (error)
        throw std::runtime_error("could not write " + temporary.string() + ": " + error.message());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << json.dump(2) << '\n';
        out.flush();
        if (!out) {
            // Read before close and remove, which may overwrite errno.
            int reason = errno;
            out.close();
            std::filesystem::remove(temporary, error);
            if (reason == ENOSPC || reason == EDQUOT)
                throw Failure(std::string(disk_full_message), FailureKind::disk_full);
            throw std::runtime_error("could not write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, m_file);
}

std::optional<std::string> Preferences::get(const std::string& key) {
    std::lock_guard lock(m_mutex);
    auto values = load();
    auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

void Preferences::set(const std::string& key, const std::string& value) {
    std::lock_guard lock(m_mutex);
    auto values = load();
    values[key] = value;
    save(values);
}

void Preferences::remove(const std::string& key) {
    std::lock_guard lock(m_mutex);
    auto values = load();
    // An absent key causes no write.
    if (values.erase(key))
        save(values);
}

std::string Preferences::theme() {
    std::lock_guard lock(m_mutex);
    auto values = load();
    auto legacy = values.find("brindle-dark");
    if (legacy != values.end()) {
        // "1" becomes "dark" and anything else "light", replacing a theme already set. The old key
        // is then erased, so this happens once.
        values["brindle-theme"] = legacy->second == "1" ? "dark" : "light";
        values.erase(legacy);
        save(values);
    }
    auto theme = values.find("brindle-theme");
    if (theme == values.end() || (theme->second != "light" && theme->second != "dark"))
        return "system";
    return theme->second;
}

} // namespace brindle
