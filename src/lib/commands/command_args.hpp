// Reading a command's arguments from the page's JSON object. A missing key or a value of the
// wrong type is the bridge's own argument error, naming the command and the key; every command
// and built-in operation words these two errors the same way.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace plumoki {

// "command `C` missing required key `K`"
std::string missing_argument_error(const std::string& command, const std::string& key);
// "invalid args `K` for command `C`: why"
std::string argument_error(const std::string& command, const std::string& key, const std::string& why);

Result<std::string> read_string(const nlohmann::json& args, const std::string& command, const std::string& key);
Result<double> read_number(const nlohmann::json& args, const std::string& command, const std::string& key);
Result<bool> read_bool(const nlohmann::json& args, const std::string& command, const std::string& key);
// Missing or null: absent.
Result<std::optional<double>> read_optional_number(const nlohmann::json& args, const std::string& command,
                                                   const std::string& key);
Result<std::optional<std::string>> read_optional_string(const nlohmann::json& args, const std::string& command,
                                                        const std::string& key);

}  // namespace plumoki
