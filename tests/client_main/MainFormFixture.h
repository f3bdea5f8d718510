#pragma once

#include "support_qt/MainWindowTest.h"

// The suite's main-window fixture is the shared one.
using MainFormTest = MainWindowTest;
