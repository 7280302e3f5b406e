/*
 * Translates WebKit's load events into CommittedDocument stages, and answers WebKit's navigation
 * and new-window policy questions with the verdict decide_navigation gives for the window's kind
 * and own page.
 */
#include "platform/gtk/web_view_policy.hpp"

namespace plumoki {

CommittedDocument::Stage load_stage(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED: return CommittedDocument::Stage::Started;
        case WEBKIT_LOAD_REDIRECTED: return CommittedDocument::Stage::Redirected;
        case WEBKIT_LOAD_COMMITTED: return CommittedDocument::Stage::Committed;
        // FINISHED, and any value outside the four listed, fall through to Finished.
        case WEBKIT_LOAD_FINISHED: break;
    }
    return CommittedDocument::Stage::Finished;
}

gboolean apply_navigation_policy(WindowPages pages, std::string_view own_page, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type) {
    // Response decisions get FALSE, so WebKit applies its default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request without a URI is judged as an empty target; the new-window flag comes from the
    // decision's type.
    const NavigationRequest request{target ? target : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION};
    switch (decide_navigation(pages, own_page, request)) {
        case NavigationVerdict::Follow: webkit_policy_decision_use(decision); break;
        case NavigationVerdict::Download: webkit_policy_decision_download(decision); break;
        case NavigationVerdict::Refuse: webkit_policy_decision_ignore(decision); break;
    }
    // Every verdict has been applied to the decision by this point.
    return TRUE;
}

}  // namespace plumoki
