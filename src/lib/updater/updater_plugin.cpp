/*
 * Binds the updater to the shell. It builds the updater from the compiled-in configuration, with a
 * transport that finds the shared HTTP client through the shell's managed state. It registers four
 * operations, each of which hands its work to a worker thread and answers the call from there.
 * Download progress reaches the page as events emitted through the shell.
 */
#include "updater/updater_plugin.hpp"

#include "app_config.hpp"
#include "runtime/task_runtime.hpp"
#include "updater/executable_install.hpp"
#include "updater/update_public_key.hpp"

namespace plumoki {
namespace {

constexpr char kTaskError[] = "업데이트 작업을 시작하지 못했어요.";

// The client comes from managed state when the work runs, so registration order does not matter.
class ShellHttpUpdateTransport final : public UpdateTransport {
public:
    explicit ShellHttpUpdateTransport(Shell& shell) : shell_(shell) {}

    Result<UpdateEndpointAnswer> fetch_answer(const std::string& endpoint_url) override {
        return transport().fetch_answer(endpoint_url);
    }
    Result<std::string> download(const std::string& url, std::size_t max_bytes,
                                 const DownloadProgress& progress) override {
        return transport().download(url, max_bytes, progress);
    }

private:
    // A fresh transport is made for each request and reads HttpState at that moment; when no state
    // is registered it is given a null client.
    HttpUpdateTransport transport() {
        HttpState* state = shell_.state<HttpState>();
        return HttpUpdateTransport(state ? state->client : nullptr, service_origin());
    }
    Shell& shell_;
};

// Runs `work` on a worker thread and answers the call from there.
void run_off_main(CommandCall& call, std::function<void(Reply&)> work) {
    // The task owns its own copy of the reply handle, so the call can be answered after this
    // function returns.
    auto reply = call.reply;
    Status spawned = spawn_task([reply, work = std::move(work)] {
        // Work that run_to_end reports as not finished is rejected with kTaskError, so the page
        // still gets an answer.
        if (!run_to_end([&] { work(*reply); })) reply->reject(kTaskError);
    });
    // If no worker could be started, the call is rejected here, on the calling thread.
    if (!spawned) reply->reject(kTaskError);
}

}  // namespace

std::shared_ptr<Updater> make_configured_updater(Shell& shell) {
    const config::AppConfig app = config::app_config();
    UpdaterSetup setup{
        .endpoint_url = app.updater.endpoints.empty() ? std::string() : app.updater.endpoints.front(),
        .running_version = app.version,
        .origin = service_origin(),
        .public_key = update_public_key(app.updater.public_key),
        .install_target = running_executable_path,
    };
    return std::make_shared<Updater>(std::move(setup), std::make_shared<ShellHttpUpdateTransport>(shell));
}

void register_updater_plugin(Shell& shell) { register_updater_operations(shell, make_configured_updater(shell)); }

void register_updater_operations(Shell& shell, const std::shared_ptr<Updater>& updater) {
    // Captures the shell by reference, so the shell must outlive every registered operation; the
    // result of emit is ignored.
    auto emit_progress = [&shell](const nlohmann::json& event) { (void)shell.emit(kUpdaterProgressEvent, event); };

    shell.register_operation("updater.check", [updater](CommandCall& call, const std::vector<Grant>&) {
        run_off_main(call, [updater](Reply& reply) {
            auto offer = updater->check();
            if (!offer) return reply.reject(offer.error());
            // "Nothing newer" resolves to null rather than to an object.
            if (!*offer) return reply.resolve(nullptr);
            const UpdateOffer& found = **offer;
            // currentVersion comes from config::kVersion, not from the setup's running_version.
            const std::string current = config::kVersion;
            reply.resolve(
                {{"version", found.version},
                 {"currentVersion", current},
                 {"notes", found.notes.empty() ? nlohmann::json(nullptr) : nlohmann::json(found.notes)},
                 {"pubDate", found.pub_date.empty() ? nlohmann::json(nullptr) : nlohmann::json(found.pub_date)}});
        });
    });
    shell.register_operation("updater.download", [updater, emit_progress](CommandCall& call,
                                                                          const std::vector<Grant>&) {
        run_off_main(call, [updater, emit_progress](Reply& reply) { reply.settle(updater->download(emit_progress)); });
    });
    shell.register_operation("updater.install", [updater](CommandCall& call, const std::vector<Grant>&) {
        run_off_main(call, [updater](Reply& reply) { reply.settle(updater->install()); });
    });
    shell.register_operation("updater.download_and_install",
                             [updater, emit_progress](CommandCall& call, const std::vector<Grant>&) {
                                 run_off_main(call, [updater, emit_progress](Reply& reply) {
                                     reply.settle(updater->download_and_install(emit_progress));
                                 });
                             });
}

}  // namespace plumoki
