#pragma once

#include <exception>
#include <string>
#include <utility>

// Every failure of the system travels as an Exception carrying a message a
// user can read; the class name is what the crash report shows.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
};

#define GD_DECLARE_EXCEPTION(Name, Base)                                                                               \
    class Name : public Base { /* NOLINT(bugprone-macro-parentheses): a class name takes none */                       \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        const char* ClassName() const noexcept override { return #Name; }                                              \
    };

// A text that does not read as the wanted kind of value.
GD_DECLARE_EXCEPTION(EConvertError, Exception)
// An operation a class leaves abstract (the read-only ini reader's writes).
GD_DECLARE_EXCEPTION(EAbstractError, Exception)
// A file that cannot be created.
GD_DECLARE_EXCEPTION(EFCreateError, Exception)
// A file that cannot be read or written (a full disk, a lost device).
GD_DECLARE_EXCEPTION(EInOutError, Exception)
