#pragma once

#include "client/ui/Main.h"
#include "support_qt/MainWindowTest.h"

#include <ostream>
#include <string>
#include <vector>

// What the detail side of the main window shows for the selected row, and
// which of its three buttons can be pressed.
struct Details {
    std::string name, size, version, date, description;
    bool download = false, info = false, changes = false;
    bool operator==(const Details&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Details& details);

Details ShownDetails(const TMainForm& form);
// The texts of lbProg's rows, in order.
std::vector<std::string> Rows(const TMainForm& form);
