/*
 * Drives self-update in three stages over state guarded by mutex_: check() stores the endpoint's
 * offer, download() fetches and verifies it and keeps the program, and install() writes that
 * program over the target. download_and_install() runs the last two stages in one go and keeps
 * nothing between them. Each download or install entry point holds a Busy marker for its whole
 * run, so only one of them runs at a time. The mutex is held only for short reads and writes of
 * offer_, verified_ and busy_, never across network or disk work.
 */
#include "updater/updater.hpp"

#include "updater/executable_install.hpp"
#include "updater/update_archive.hpp"

namespace plumoki {

namespace {

constexpr char kNoOffer[] = "설치할 업데이트가 없어요.";
constexpr char kBusy[] = "이미 업데이트를 진행하고 있어요.";
constexpr char kVersionNotSigned[] = "업데이트 서명이 이 버전의 것이 아니에요.";

}  // namespace

// Marks the updater busy for one download or install; a second one at the same time is refused.
class Updater::Busy {
public:
    explicit Busy(Updater& updater) : updater_(updater) {
        std::lock_guard lock(updater_.mutex_);
        // busy_ is set to true either way; only the marker that found it false records acquired_,
        // so a refused second marker cannot later clear the first one's flag.
        acquired_ = !updater_.busy_;
        updater_.busy_ = true;
    }
    ~Busy() {
        // A refused marker returns here without touching busy_, so the running task stays marked
        // busy.
        if (!acquired_) return;
        std::lock_guard lock(updater_.mutex_);
        updater_.busy_ = false;
    }
    bool acquired() const { return acquired_; }

private:
    Updater& updater_;
    bool acquired_ = false;
};

Result<std::optional<UpdateOffer>> Updater::check() {
    auto answer = transport_->fetch_answer(setup_.endpoint_url);
    if (!answer) return fail(answer.error());
    auto offer = read_update_answer(answer->status, answer->body, setup_.running_version, setup_.origin);
    if (!offer) return fail(offer.error());
    std::lock_guard lock(mutex_);
    // A "nothing newer" answer stores an empty offer too, so an earlier offer is dropped and a
    // following download fails with kNoOffer.
    offer_ = *offer;
    return offer;
}

Result<Updater::Verified> Updater::fetch_and_verify(const UpdateOffer& offer, const UpdateEventSink& events) {
    // A key that failed to load stays in the setup as a failed Result and surfaces here, at the
    // first download, with its own error.
    if (!setup_.public_key) return fail(setup_.public_key.error());
    // The offer was checked when it came; its address is checked again right where it is used.
    if (Status allowed = check_update_download_url(offer.url, setup_.origin); !allowed) return fail(allowed.error());

    // The sink hears "Started" once, "Progress" for each received piece and, only after a
    // successful download, "Finished". The lambdas hold the sink by reference, which is enough
    // because progress is used only inside this call.
    DownloadProgress progress{
        [&events](std::optional<std::uint64_t> length) {
            events(
                {{"event", "Started"}, {"contentLength", length ? nlohmann::json(*length) : nlohmann::json(nullptr)}});
        },
        [&events](std::size_t bytes) {
            events({{"event", "Progress"}, {"chunkLength", bytes}});
        },
    };
    auto archive = transport_->download(offer.url, setup_.max_archive_bytes, progress);
    if (!archive) return fail(archive.error());
    events({{"event", "Finished"}});

    // Nothing of the archive is read, let alone written, before its signature holds.
    auto comment = verify_minisign(*archive, offer.signature, *setup_.public_key);
    if (!comment) return fail(comment.error());
    // A valid signature is not enough: its trusted comment must name this offer's version, so a
    // validly signed archive of another version is refused.
    if (!trusted_comment_names_version(*comment, offer.version)) return fail(kVersionNotSigned);
    auto executable = extract_update_executable(*archive, setup_.max_archive_bytes);
    if (!executable) return fail(executable.error());
    return Verified{offer.version, std::move(*executable)};
}

Status Updater::install_verified(const Verified& verified) {
    if (!setup_.install_target) return fail("업데이트를 설치하지 못했어요.");
    auto target = setup_.install_target();
    if (!target) return fail(target.error());
    return replace_executable(*target, verified.executable);
}

// The last check's offer, downloaded and verified; nothing is written yet.
Result<Updater::Verified> Updater::fetch_and_verify_offer(const UpdateEventSink& events) {
    std::optional<UpdateOffer> offer;
    {
        std::lock_guard lock(mutex_);
        // The offer is copied under the lock and the long download runs without it, so check() can
        // proceed meanwhile.
        offer = offer_;
    }
    if (!offer) return fail(kNoOffer);
    return fetch_and_verify(*offer, events);
}

Status Updater::download(const UpdateEventSink& events) {
    Busy busy(*this);
    if (!busy.acquired()) return fail(kBusy);
    auto verified = fetch_and_verify_offer(events);
    if (!verified) return fail(verified.error());
    std::lock_guard lock(mutex_);
    // Kept until install() takes it; a later download overwrites it.
    verified_ = std::move(*verified);
    return {};
}

Status Updater::install() {
    Busy busy(*this);
    if (!busy.acquired()) return fail(kBusy);
    std::optional<Verified> verified;
    {
        std::lock_guard lock(mutex_);
        // Moving leaves the optional engaged with an emptied value, so the reset is needed for a
        // later install to see nothing.
        verified = std::move(verified_);
        verified_.reset();
    }
    if (!verified) return fail(kNoOffer);
    Status installed = install_verified(*verified);
    if (!installed) {
        std::lock_guard lock(mutex_);
        // On failure the program goes back into verified_, so install() can be tried again without
        // downloading.
        verified_ = std::move(verified);
        return installed;
    }
    std::lock_guard lock(mutex_);
    // After a successful install the offer is spent; another download needs a new check().
    offer_.reset();
    return {};
}

Status Updater::download_and_install(const UpdateEventSink& events) {
    Busy busy(*this);
    if (!busy.acquired()) return fail(kBusy);
    auto verified = fetch_and_verify_offer(events);
    if (!verified) return fail(verified.error());
    // Here a failed install keeps nothing, so a retry downloads the archive again.
    if (Status installed = install_verified(*verified); !installed) return installed;
    std::lock_guard lock(mutex_);
    offer_.reset();
    verified_.reset();
    return {};
}

}  // namespace plumoki
