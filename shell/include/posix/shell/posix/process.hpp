#pragma once
// Starting other programs without waiting for them: spawn_detached.

#include "shell/platform/process.hpp"
