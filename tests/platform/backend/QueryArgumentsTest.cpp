// A web page's URL query becomes the game's arguments: each parameter a flag, its value the
// flag's value, decoded; anything that is not an option name is refused, never passed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/Application.h"

namespace {

TEST(QueryArgumentsTest, ParametersBecomeFlagsWithDecodedValues) {
    struct Case {
        const char* query;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"?", {}},
        {"?autoplay=1&seed=7&fixed-dt=0.0166667", {"--autoplay", "1", "--seed", "7", "--fixed-dt", "0.0166667"}},
        {"autoplay=1", {"--autoplay", "1"}},  // without its '?'
        {"?level-lines&headless=", {"--level-lines", "--headless"}},
        {"?&&seed=7&", {"--seed", "7"}},
        {"?scene=My+Level&data-dir=%2Fsaves%2Fa%20b", {"--scene", "My Level", "--data-dir", "/saves/a b"}},
        {"?size=390x844&msaa=0", {"--size", "390x844", "--msaa", "0"}},
        {"?seed=a%3Db", {"--seed", "a=b"}},  // an escaped '=' stays in the value
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"left over"};
        ASSERT_EQ(eng::QueryArguments(c.query, args), std::nullopt) << c.query;
        EXPECT_EQ(args, c.args) << c.query;
    }
}

TEST(QueryArgumentsTest, WhatIsNotAnOptionNameIsRefusedAndNothingIsPassedOn) {
    for (const char* query : {"?-seed=1", "?--seed=1", "?see%20d=1", "?=7", "?a.b=1", "?seed=%zz", "?seed=%4",
                              "?se%2Ded%3D=1", "?x%00=1"}) {
        std::vector<std::string> args{"kept"};
        const auto error = eng::QueryArguments(query, args);
        ASSERT_TRUE(error.has_value()) << query;
        EXPECT_NE(error->find("URL query"), std::string::npos) << *error;
        EXPECT_EQ(args, std::vector<std::string>{"kept"}) << query;
    }
}

TEST(QueryArgumentsTest, ADesktopCommandLineIsPassedAsItIs) {
    char program[] = "lather", a[] = "--seed", b[] = "7";
    char* argv[] = {program, a, b};
    std::vector<std::string> args;
    ASSERT_EQ(eng::PlatformArguments(3, argv, args), std::nullopt);
    EXPECT_EQ(args, (std::vector<std::string>{"--seed", "7"}));
}

}  // namespace
