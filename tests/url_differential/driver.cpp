// Reads one JSON array [method, url] per line and prints what the native rules decide:
// the server request's first error (or "ok"), the link rule's, and the parsed serialisation.

#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/link_rule.hpp"
#include "server_proxy/remote_url.hpp"
#include "url/url.hpp"

namespace {

std::string request_decision(const std::string& method, const std::string& text) {
    plumoki::Result<plumoki::Url> url = plumoki::validate_remote_url(text);
    if (!url.ok()) return url.error();
    if (!plumoki::is_method_token(method)) return "지원하지 않는 요청 방식이에요.";
    if (!plumoki::valid_remote_method(*url, method)) return "이 API에서 허용하지 않는 요청 방식이에요.";
    return "ok";
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_string()) {
            std::cout << "unreadable input line\n";
            continue;
        }
        const std::string method = entry[0].get<std::string>();
        const std::string text = entry[1].get<std::string>();
        plumoki::Result<plumoki::Url> link = plumoki::validate_link_url(text);
        std::optional<plumoki::Url> parsed = plumoki::parse_url(text);
        std::cout << request_decision(method, text) << '\t' << (link.ok() ? "ok" : link.error()) << '\t'
                  << (parsed ? parsed->serialize() : "-") << '\n';
    }
    return 0;
}
