// The self-update steps the page asks for: check the endpoint, download and verify the offered
// archive, install it over the running program. One download or install runs at a time.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "updater/minisign.hpp"
#include "updater/update_archive.hpp"
#include "updater/update_offer.hpp"
#include "updater/update_transport.hpp"
#include "util/result.hpp"

namespace plumoki {

struct UpdaterSetup {
    std::string endpoint_url;
    std::string running_version;
    ServiceOrigin origin;
    Result<MinisignPublicKey> public_key = fail("");
    std::size_t max_archive_bytes = kMaxUpdateBytes;
    // Where the new program goes: the running program's file.
    std::function<Result<std::filesystem::path>()> install_target;
};

// A progress event as the page hears it under "updater-progress".
using UpdateEventSink = std::function<void(const nlohmann::json& event)>;

class Updater {
public:
    Updater(UpdaterSetup setup, std::shared_ptr<UpdateTransport> transport)
        : setup_(std::move(setup)), transport_(std::move(transport)) {}

    // Nothing newer, or the offer, which the next download remembers.
    Result<std::optional<UpdateOffer>> check();
    // Downloads the last offer and verifies it; the verified program is kept for install().
    Status download(const UpdateEventSink& events);
    // Installs what download() verified.
    Status install();
    Status download_and_install(const UpdateEventSink& events);

private:
    struct Verified {
        std::string version;
        std::string executable;
    };
    class Busy;

    Result<Verified> fetch_and_verify(const UpdateOffer& offer, const UpdateEventSink& events);
    Result<Verified> fetch_and_verify_offer(const UpdateEventSink& events);
    Status install_verified(const Verified& verified);

    UpdaterSetup setup_;
    std::shared_ptr<UpdateTransport> transport_;

    std::mutex mutex_;
    std::optional<UpdateOffer> offer_;
    std::optional<Verified> verified_;
    bool busy_ = false;
};

}  // namespace plumoki
