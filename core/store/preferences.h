#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace brindle {

// Small per-device text values kept outside the store, in a JSON file written atomically.
class Preferences {
  public:
    explicit Preferences(std::filesystem::path file);

    std::optional<std::string> get(const std::string& key);
    void set(const std::string& key, const std::string& value);
    void remove(const std::string& key);

    // The colour theme, "system", "light" or "dark", after moving the flag of earlier versions
    // ("brindle-dark") into it once.
    std::string theme();

  private:
    std::map<std::string, std::string> load();
    void save(const std::map<std::string, std::string>& values);

    std::filesystem::path m_file;
    std::mutex m_mutex;
};

} // namespace brindle
