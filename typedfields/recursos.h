#pragma once

#include "typedfields/collection.h"

#include <cstdint>
#include <memory>
#include <string>

// A persistent item of six free values; what they stand for is the user's.
class TItemFileRes : public TitemAbstract {
    GD_PERSISTENT_CLASS(TItemFileRes, TitemAbstract)

public:
    TItemFileRes() = default;

    static std::unique_ptr<TItemFileRes> CreateFromReader(TReader& reader);
    // Stream order: Text2, Text1, Number2, Number1, Date, Number3.
    void store(TWriter& writer) override;

    double Date = 0.0;
    std::string Text1;
    std::string Text2;
    std::int32_t Number1 = 0;
    std::int32_t Number2 = 0;
    std::int32_t Number3 = 0;

protected:
    void InitFromReader(TReader& reader);
};

std::unique_ptr<TitemAbstract> LoadItemFileRes(TReader& reader);

// Start-up step of the unit: registers TItemFileRes.
void StartRecursos();
