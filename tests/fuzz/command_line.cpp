// Windows-style command lines: any line split into arguments, arguments
// quoted and split back unchanged, and a browser command of any shape with
// an address of any bytes filled in, which must stay one argument.

#include "FuzzSupport.h"

#include "base/LibUtils.h"
#include "platform/system/Process.h"

#include <algorithm>
#include <vector>

namespace {

void RoundTrip(FuzzedDataProvider& input)
{
    std::vector<std::string> arguments;
    const int count = input.ConsumeIntegralInRange(1, 6);
    for (int i = 0; i < count; ++i)
        arguments.push_back(input.ConsumeRandomLengthString(40));
    const std::vector<std::string> split = SplitCommandLine(JoinCommandLine(arguments));
    // The program's name cannot hold a quote: it is dropped.
    std::erase(arguments[0], '"');
    FUZZ_CHECK(split == arguments);
}

void Browser(FuzzedDataProvider& input)
{
    const std::string browser = input.ConsumeRandomLengthString(60);
    const std::string url = input.ConsumeRemainingBytesAsString();
    if (browser.find_first_not_of(" \t") == std::string::npos || url.empty())
        return;
    const std::vector<std::string> plain = SplitCommandLine(BrowserCommandLine(browser, "x"));
    const std::vector<std::string> filled = SplitCommandLine(BrowserCommandLine(browser, url));
    // The address adds no argument and takes none away...
    FUZZ_CHECK(filled.size() == plain.size());
    // ...and arrives whole, its quotes written as "%22".
    std::string sent;
    for (const char c : url)
        sent += c == '"' ? std::string("%22") : std::string(1, c);
    FUZZ_CHECK(std::any_of(filled.begin(), filled.end(),
                           [&](const std::string& argument) { return argument.find(sent) != std::string::npos; }));
}

} // namespace

GD_FUZZ_ENTRY
{
    FuzzedDataProvider input(data, size);
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        (void)SplitCommandLine(input.ConsumeRemainingBytesAsString());
        break;
    case 1:
        RoundTrip(input);
        break;
    default:
        Browser(input);
        break;
    }
    return 0;
}
