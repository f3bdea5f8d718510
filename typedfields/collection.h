#pragma once

#include "platform/data/Streams.h"

#include <memory>

// Base of every persistent item of the typed-field framework: written with
// store and read back by a reader constructor. Holds no data itself.
class TitemAbstract : public TPersistent {
    GD_PERSISTENT_CLASS(TitemAbstract, TPersistent)

public:
    TitemAbstract() = default;

    // Reads the 4-byte block that store writes and returns a new item.
    static std::unique_ptr<TitemAbstract> CreateFromReader(TReader& reader);

    // Writes a 4-byte raw block; descendants write their own values instead.
    virtual void store(TWriter& writer);

protected:
    void InitFromReader(TReader& reader);
};

// Routine that builds an item of one class from a reader; the caller owns
// the item, and "none" is an empty pointer.
using TLoadStreamFunc = std::unique_ptr<TitemAbstract> (*)(TReader& reader);

std::unique_ptr<TitemAbstract> LoadItemAbstract(TReader& reader);

// Start-up step of the unit: registers TitemAbstract.
void StartCollection();
