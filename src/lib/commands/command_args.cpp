/*
 * Reads typed values from a command's JSON arguments and turns every problem into one of two error
 * sentences. Required readers go through lookup, so a non-object or a missing key is a
 * missing-argument error and a wrong type is an argument error. Optional readers go through absent
 * instead.
 */
#include "commands/command_args.hpp"

namespace plumoki {
namespace {

Result<const nlohmann::json*> lookup(const nlohmann::json& args, const std::string& command, const std::string& key) {
    // Arguments that are not an object are treated the same as a missing key.
    if (!args.is_object() || !args.contains(key)) return fail(missing_argument_error(command, key));
    return &args.at(key);
}

bool absent(const nlohmann::json& args, const std::string& key) {
    // A key present with a JSON null counts as absent here. Required readers do not use this, so
    // for them a null is present and fails the type check with "expected a …".
    return !args.is_object() || !args.contains(key) || args.at(key).is_null();
}

}  // namespace

std::string missing_argument_error(const std::string& command, const std::string& key) {
    return "command `" + command + "` missing required key `" + key + "`";
}

std::string argument_error(const std::string& command, const std::string& key, const std::string& why) {
    return "invalid args `" + key + "` for command `" + command + "`: " + why;
}

Result<std::string> read_string(const nlohmann::json& args, const std::string& command, const std::string& key) {
    auto value = lookup(args, command, key);
    if (!value) return fail(value.error());
    if (!(*value)->is_string()) return fail(argument_error(command, key, "expected a string"));
    return (*value)->get<std::string>();
}

Result<double> read_number(const nlohmann::json& args, const std::string& command, const std::string& key) {
    auto value = lookup(args, command, key);
    if (!value) return fail(value.error());
    if (!(*value)->is_number()) return fail(argument_error(command, key, "expected a number"));
    // Any JSON number is accepted, integers included, and is read as a double.
    return (*value)->get<double>();
}

Result<bool> read_bool(const nlohmann::json& args, const std::string& command, const std::string& key) {
    auto value = lookup(args, command, key);
    if (!value) return fail(value.error());
    if (!(*value)->is_boolean()) return fail(argument_error(command, key, "expected a boolean"));
    return (*value)->get<bool>();
}

Result<std::optional<double>> read_optional_number(const nlohmann::json& args, const std::string& command,
                                                   const std::string& key) {
    if (absent(args, key)) return std::optional<double>{};
    // The wording names null as allowed, because a null would already have returned empty above.
    if (!args.at(key).is_number()) return fail(argument_error(command, key, "expected a number or null"));
    return std::optional<double>{args.at(key).get<double>()};
}

Result<std::optional<std::string>> read_optional_string(const nlohmann::json& args, const std::string& command,
                                                        const std::string& key) {
    if (absent(args, key)) return std::optional<std::string>{};
    if (!args.at(key).is_string()) return fail(argument_error(command, key, "expected a string or null"));
    return std::optional<std::string>{args.at(key).get<std::string>()};
}

}  // namespace plumoki
