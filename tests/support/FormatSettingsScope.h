#pragma once

#include "platform/text/FormatSettings.h"

// Sets the process-wide format settings for one test and puts the previous
// ones back at the end.
class FormatSettingsScope {
public:
    explicit FormatSettingsScope(const TFormatSettings& settings) : saved_(FormatSettings())
    {
        FormatSettings() = settings;
    }
    ~FormatSettingsScope() { FormatSettings() = saved_; }
    FormatSettingsScope(const FormatSettingsScope&) = delete;
    FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

    // Spanish conventions: "," for decimals, "." for thousands.
    static TFormatSettings Spanish() { return TFormatSettings{}; }
    // English conventions: "." for decimals, "," for thousands.
    static TFormatSettings English()
    {
        TFormatSettings settings;
        settings.ShortDateFormat = "mm/dd/yyyy";
        settings.DecimalSeparator = '.';
        settings.ThousandSeparator = ',';
        return settings;
    }

private:
    TFormatSettings saved_;
};
