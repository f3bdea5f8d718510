/*
 * Each lookup is answered at call time with nothing cached: one key is read from the environment
 * through the list parser, two others go to Shell's default-handler lookups, and the rest give
 * empty text.
 */
#include "platform/system/Registry.h"

#include "platform/SysUtils.h"
#include "platform/system/Shell.h"

#include <cstdlib>

std::string BrowserCommandFromList(const std::string& browserList)
{
    std::size_t start = 0;
    while (start <= browserList.size()) {
        std::size_t end = browserList.find(':', start);
        if (end == std::string::npos)
            end = browserList.size();
        std::string entry = browserList.substr(start, end - start);
        // Trim only decides whether the entry is blank; the command is built from the untrimmed
        // entry, so its outer spaces survive.
        if (!Trim(entry).empty()) {
            std::string command;
            for (std::size_t i = 0; i < entry.size(); ++i) {
                // The pair is consumed together, so "%%s" gives "%s" and not "%%1"; a "%" before
                // other characters or at the end is copied.
                if (entry[i] == '%' && i + 1 < entry.size() && (entry[i + 1] == 's' || entry[i + 1] == '%')) {
                    command += entry[i + 1] == 's' ? "%1" : "%";
                    ++i;
                } else {
                    command += entry[i];
                }
            }
            return command;
        }
        start = end + 1;
    }
    return {};
}

std::string RegistryDefaultValue(TRegistryRoot root, const std::string& key)
{
    if (root == TRegistryRoot::CurrentUser) {
        if (SameText(key, "Software\\classes\\http\\shell\\open\\command")) {
            const char* browser = std::getenv("BROWSER");
            return browser ? BrowserCommandFromList(browser) : "";
        }
        return {};
    }
    if (SameText(key, "http\\shell\\open\\command"))
        return DefaultHandlerCommandForScheme("http");
    if (SameText(key, "htmlfile\\shell\\open\\command"))
        return DefaultHandlerCommandForType("text/html");
    return {};
}
