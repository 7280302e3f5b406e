/*
 * Splits a query at "&" into name/value pairs and decodes each side on its own.
 */
#include "url/form_urlencoded.hpp"

#include <algorithm>

#include "url/percent_encoding.hpp"

namespace plumoki::url {

namespace {

std::string decode_component(std::string_view text) {
    std::string plus_as_space(text);
    // Pluses become spaces before percent-decoding, so "%2B" still yields a literal "+" while
    // "a+b" yields "a b".
    std::replace(plus_as_space.begin(), plus_as_space.end(), '+', ' ');
    return percent_decode(plus_as_space);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::string_view piece = query.substr(start, end - start);
        if (!piece.empty()) {
            std::size_t equals = piece.find('=');
            std::string_view name = piece.substr(0, equals);
            std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
            pairs.emplace_back(decode_component(name), decode_component(value));
        }
        // A trailing "&" moves start past the end and ends the loop; "a=1&&b" gives (a,1) and
        // (b,"").
        start = end + 1;
    }
    return pairs;
}

}  // namespace plumoki::url
