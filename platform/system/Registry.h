#pragma once

#include <string>

// The few registry keys the program reads, answered from the desktop:
// HKEY_CURRENT_USER "Software\classes\http\shell\open\command" is the first
// entry of $BROWSER; HKEY_CLASSES_ROOT "http\shell\open\command" and
// "htmlfile\shell\open\command" are the default handlers of http and of
// text/html. Keys compare without regard to case; every other key is absent.

enum class TRegistryRoot { ClassesRoot, CurrentUser };

// The key's default value, or the empty text when the key is absent.
std::string RegistryDefaultValue(TRegistryRoot root, const std::string& key);

// The first non-empty entry of a $BROWSER list (entries are separated by
// ":"), with its "%s" written as "%1" and "%%" as "%".
std::string BrowserCommandFromList(const std::string& browserList);
