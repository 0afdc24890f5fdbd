/*
 * Checks that a second registration under a taken type or command name comes back as a failed
 * result, through AppBuilder and directly on CommandTable. The later tests run handlers by hand:
 * they look the definition up in the table, give it a CommandCall over empty arguments and state,
 * and compare the JSON answer.
 */
#include <gtest/gtest.h>

#include "shell/core/builtin_commands.hpp"
#include "shell/platform/app.hpp"

namespace {

struct Registry {
  int value = 0;
};

// The handler captures its number, so an answer shows which of two commands with the same name was
// kept.
shell::CommandDef command_named(std::string name, int answer) {
  return {
      std::move(name), {}, [answer](const shell::CommandCall&) -> shell::Result<nlohmann::json> {
        return nlohmann::json(answer);
      }};
}

TEST(AppBuilder, RefusesASecondStateOfTheSameType) {
  shell::AppBuilder builder;
  EXPECT_TRUE(builder.manage(std::make_shared<Registry>()).ok());
  EXPECT_TRUE(builder.manage(std::make_shared<int>(3)).ok());
  // A new object of a type already held is refused: the type is what must be unique, not the
  // pointer.
  EXPECT_FALSE(builder.manage(std::make_shared<Registry>()).ok());
}

TEST(AppBuilder, RefusesASecondCommandOfTheSameName) {
  shell::AppBuilder builder;
  EXPECT_TRUE(builder.command(command_named("begin_report_export", 1)).ok());
  auto again = builder.command(command_named("begin_report_export", 2));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "the command \"begin_report_export\" is already registered");
  // The builder stays usable after the refusal, and a move keeps what it collected.
  EXPECT_TRUE(builder.command(command_named("open_report_export", 3)).ok());
  shell::AppBuilder moved = std::move(builder);
  EXPECT_FALSE(moved.command(command_named("open_report_export", 4)).ok());
}

TEST(CommandTable, FindsTheFirstRegistrationOnly) {
  shell::CommandTable table;
  ASSERT_TRUE(table.add(command_named("a", 1)).ok());
  EXPECT_FALSE(table.add(command_named("a", 2)).ok());
  // An empty name is refused although no entry has it yet.
  EXPECT_FALSE(table.add(command_named("", 3)).ok());
  const shell::CommandDef* a = table.find("a");
  ASSERT_NE(a, nullptr);
  shell::CommandArgs args;
  shell::StateRegistry state;
  auto answer = a->handler(shell::CommandCall{args, state, "main"});
  ASSERT_TRUE(answer.ok());
  // 1 and not 2: the refused add left the first handler in place.
  EXPECT_EQ(*answer, nlohmann::json(1));
  EXPECT_EQ(table.find("b"), nullptr);
}

TEST(BuiltinCommands, AnswerTheIdentity) {
  shell::AppIdentity identity;
  identity.product_name = "Quillmarch Studio";
  identity.version = "0.1.4";
  shell::CommandTable table;
  for (auto& def : shell::builtin_app_commands(identity)) ASSERT_TRUE(table.add(def).ok());
  shell::CommandArgs args;
  shell::StateRegistry state;
  for (auto [name, expected] :
       {std::pair{"app_name", "Quillmarch Studio"}, std::pair{"app_version", "0.1.4"}}) {
    const shell::CommandDef* def = table.find(name);
    ASSERT_NE(def, nullptr) << name;
    auto answer = def->handler(shell::CommandCall{args, state, "main"});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, nlohmann::json(expected));
  }
}

}  // namespace
