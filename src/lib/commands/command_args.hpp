// Reading a command's arguments from the page's JSON object. A missing key or a value of the
// wrong type is the bridge's own argument error, naming the command and the key.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace plumoki {

std::string argument_error(const std::string& command, const std::string& key, const std::string& why);

Result<std::string> read_string(const nlohmann::json& args, const std::string& command, const std::string& key);
Result<double> read_number(const nlohmann::json& args, const std::string& command, const std::string& key);
Result<bool> read_bool(const nlohmann::json& args, const std::string& command, const std::string& key);
// Missing or null: absent.
Result<std::optional<double>> read_optional_number(const nlohmann::json& args, const std::string& command,
                                                   const std::string& key);

}  // namespace plumoki
