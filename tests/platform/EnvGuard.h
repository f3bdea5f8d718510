#pragma once

// Older place of the tests' one environment guard.
#include "support/EnvGuard.h"
