/*
 * Checks that a script is wrapped to run only in the top window, with a newline before the closing
 * brace so that a trailing line comment cannot swallow it.
 */
#include "core/top_document_script.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(TopDocumentScript, KeepsTheTextAndClosesAfterALineComment) {
  struct Case {
    const char* script;
    const char* wrapped;
  };
  const Case cases[] = {
      {"window.a = 1;", "if (window === window.top) {\nwindow.a = 1;\n}\n"},
      {"window.a = 1; // the end", "if (window === window.top) {\nwindow.a = 1; // the end\n}\n"},
      {"", "if (window === window.top) {\n\n}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(top_document_script(c.script), c.wrapped) << c.script;
}

}  // namespace
}  // namespace shell
