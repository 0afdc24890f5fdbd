#pragma once
// What the user is told when the web content sandbox cannot start: one sentence naming what
// is missing and how to enable it.

#include <string>

#include "shell/core/sandbox_diagnosis.hpp"

namespace quillmarch {

// The sentence, starting with a capital letter (for the dialog) or not (after the error
// stream's "не удалось открыть Quillmarch Studio: ").
std::string sandbox_message(const shell::SandboxProblem& problem, bool capitalised);

}  // namespace quillmarch
