// The domain-to-ASCII step of host parsing: plain ASCII names are only lower-cased, every other
// name is mapped label by label with libidn2 (UTS #46, non-transitional).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plumoki::url {

// `domain` is percent-decoded UTF-8. Nothing when the name cannot be mapped; the result may still
// hold code points a host forbids, which the caller checks.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace plumoki::url
