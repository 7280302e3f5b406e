// Where the mailbox access code is kept: one entry in the platform's secure credential storage,
// read, written and removed by asynchronous calls that answer through a callback.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace plumoki {

inline constexpr char kSecretStorageMissing[] = "보안 저장소를 찾지 못했어요.";
inline constexpr char kSecretStorageLocked[] = "보안 저장소가 잠겨 있어요.";
inline constexpr char kReplyCodeReadFailed[] = "문자함 번호를 읽지 못했어요.";
inline constexpr char kReplyCodeWriteFailed[] = "문자함 번호를 저장하지 못했어요.";
inline constexpr char kReplyCodeDeleteFailed[] = "문자함 번호를 지우지 못했어요.";

// Errors are one of the sentences above, so the page can tell a storage it cannot reach from an
// entry that is simply not there (which reads as nothing, not as an error).
class ReplyCodeStore {
public:
    using LookupDone = std::function<void(Result<std::optional<std::string>>)>;
    using Done = std::function<void(Status)>;

    virtual ~ReplyCodeStore() = default;

    virtual void lookup(LookupDone done) = 0;
    // Replaces the entry's code, or creates the entry.
    virtual void store(const std::string& code, Done done) = 0;
    // Removes the entry; no entry is success.
    virtual void clear(Done done) = 0;
};

}  // namespace plumoki
