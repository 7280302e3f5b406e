// Answers one page call exactly once, from any thread; the answer is delivered on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>

#include "platform/shell.hpp"

namespace plumoki {

// Holds the WebKit reply and JS context through a shared Handles, so the answer closure can
// outlive this object. answered_ makes the first call to resolve, resolve_json_text or reject the
// only one delivered.
class GtkReply final : public Reply {
public:
    GtkReply(Shell& shell, WebKitScriptMessageReply* reply, JSCContext* context)
        : shell_(shell), handles_(std::make_shared<Handles>(reply, context)) {}

    ~GtkReply() override {
        // A call nobody answered must not leave the page waiting for ever.
        reject("the call was dropped");
    }

    void resolve(nlohmann::json value) override {
        // exchange returns the old flag, so among concurrent callers exactly one sees false and
        // delivers; the others return.
        if (answered_.exchange(true)) return;
        deliver([value = std::move(value)](Handles& handles) {
            // The replace error handler turns invalid UTF-8 in strings into replacement characters
            // instead of throwing.
            std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            JSCValue* result = jsc_value_new_from_json(handles.context, text.c_str());
            webkit_script_message_reply_return_value(handles.reply, result);
            g_object_unref(result);
        });
    }

    void resolve_json_text(std::string text) override {
        if (answered_.exchange(true)) return;
        deliver([text = std::move(text)](Handles& handles) {
            // The text reaches the page as a JavaScript string value, unparsed.
            JSCValue* result = jsc_value_new_string(handles.context, text.c_str());
            webkit_script_message_reply_return_value(handles.reply, result);
            g_object_unref(result);
        });
    }

    void reject(std::string message) override {
        if (answered_.exchange(true)) return;
        deliver([message = std::move(message)](Handles& handles) {
            webkit_script_message_reply_return_error_message(handles.reply, message.c_str());
        });
    }

private:
    struct Handles {
        // Takes references of its own, so the caller may release the raw reply and context once
        // the object is built.
        Handles(WebKitScriptMessageReply* r, JSCContext* c)
            : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
        ~Handles() {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        }
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };

    template <class Action>
    void deliver(Action action) {
        // The answer carries the only reference, so the handles are released on the main thread.
        auto run = [handles = std::move(handles_), action = std::move(action)]() mutable { action(*handles); };
        // On the main thread the answer goes out at once. Otherwise post_to_main queues it, and
        // its Status is ignored.
        if (shell_.on_main_thread()) {
            run();
        } else {
            (void)shell_.post_to_main(std::move(run));
        }
    }

    Shell& shell_;
    std::shared_ptr<Handles> handles_;
    std::atomic<bool> answered_{false};
};

}  // namespace plumoki
