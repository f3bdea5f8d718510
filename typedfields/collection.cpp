/*
 * Stores and reloads the base item as a fixed four-byte block, and registers its loader so that
 * the registry can rebuild it by class name.
 */
#include "typedfields/collection.h"

#include "typedfields/listclass.h"

#include <cstdint>

namespace {

// The block holds nothing a reader uses; it is written as zeros.
constexpr std::size_t abstractBlockSize = 4;

} // namespace

std::unique_ptr<TitemAbstract> TitemAbstract::CreateFromReader(TReader& reader)
{
    auto item = std::make_unique<TitemAbstract>();
    item->InitFromReader(reader);
    return item;
}

void TitemAbstract::InitFromReader(TReader& reader)
{
    // The bytes are read only to move the reader past the block, leaving it at whatever was
    // written next.
    std::uint8_t block[abstractBlockSize];
    reader.Read(block, sizeof block);
}

void TitemAbstract::store(TWriter& writer)
{
    const std::uint8_t block[abstractBlockSize] = {};
    writer.Write(block, sizeof block);
}

std::unique_ptr<TitemAbstract> LoadItemAbstract(TReader& reader)
{
    return TitemAbstract::CreateFromReader(reader);
}

void StartCollection()
{
    RegisterInClassRegistry(&TitemAbstract::StaticClassInfo(), &LoadItemAbstract);
}
