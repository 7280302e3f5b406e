// WebKit's load stages and policy questions, put to the page rules that decide them.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/navigation_policy.hpp"
#include "platform/page_identity.hpp"

namespace plumoki {

CommittedDocument::Stage load_stage(WebKitLoadEvent event);

// Decides a navigation or new-window question by the window's rule; gives TRUE when it has
// decided, FALSE to leave a response (show or download) to WebKit.
gboolean apply_navigation_policy(WindowPages pages, std::string_view own_page, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type);

}  // namespace plumoki
