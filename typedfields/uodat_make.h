#pragma once

#include "platform/data/Streams.h"

#include <memory>
#include <utility>

// The two phases of making a typed field of class T: the object with its
// final class first (T's protected constructor), then its Init step, so the
// virtual calls made while constructing reach T's overrides. T names it a
// friend.
template <class T> struct FieldMaker {
    template <class... Args> static std::unique_ptr<T> Create(Args&&... args)
    {
        std::unique_ptr<T> field(new T);
        field->InitCreate(std::forward<Args>(args)...);
        return field;
    }

    static std::unique_ptr<T> FromReader(TReader& reader)
    {
        std::unique_ptr<T> field(new T);
        field->InitFromReader(reader);
        return field;
    }
};
