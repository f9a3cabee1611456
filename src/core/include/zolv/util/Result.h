// Result.h: a value or the error that kept it from being made.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zolv {

enum class ErrorKind { NotFound, Invalid, Io, Refused, Limit, Internal };

// `text` is the exact message the user sees.
struct Error {
    ErrorKind kind = ErrorKind::Internal;
    std::string text;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state(std::move(value)) {}
    Result(Error error) : state(std::move(error)) {}

    explicit operator bool() const { return state.index() == 0; }
    bool ok() const { return state.index() == 0; }
    T& value() & { return std::get<0>(state); }
    const T& value() const& { return std::get<0>(state); }
    T&& value() && { return std::get<0>(std::move(state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    const Error& error() const { return std::get<1>(state); }

private:
    std::variant<T, Error> state;
};

struct Ok {};

}  // namespace zolv
