// Fallible operations give their value or one error text; no exceptions cross these seams. The
// text is what the user reads; the cause, when known, is what went wrong underneath, for the log.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace plumoki {

struct Error {
    std::string message;
    std::string cause;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<Error>(state_).message; }
    const std::string& cause() const { return std::get<Error>(state_).cause; }

private:
    std::variant<T, Error> state_;
};

// Success carries nothing; failure carries its text.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error.message)), cause_(std::move(error.cause)), failed_(true) {}

    static Status success() { return {}; }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }
    const std::string& cause() const { return cause_; }

private:
    std::string error_;
    std::string cause_;
    bool failed_ = false;
};

inline Error fail(std::string message) { return Error{std::move(message), {}}; }
// The user's sentence with what went wrong underneath.
inline Error fail(std::string message, std::string cause) { return Error{std::move(message), std::move(cause)}; }

}  // namespace plumoki
