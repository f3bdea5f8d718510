#pragma once

#include "platform/data/StringList.h"

#include <string>
#include <vector>

// The texts of a string list, for comparing with an expected vector.
inline std::vector<std::string> ListTexts(const TStringList& list)
{
    std::vector<std::string> out;
    for (const auto& entry : list)
        out.push_back(entry.Text);
    return out;
}
