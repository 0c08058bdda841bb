#include "serve/LiveTokens.h"

#include "config/ConfigTree.h"
#include "config/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace stillwave {
namespace {

TEST(LiveTokens, MadeRandomStoredUnderTheirLabelsAndRevokedOneByOne)
{
    ConfigTree tree;
    std::string problem;
    const std::optional<std::string> phone = LiveTokens::Add(tree, "phone", &problem);
    const std::optional<std::string> tablet = LiveTokens::Add(tree, "Kitchen tablet", &problem);
    ASSERT_TRUE(phone && tablet) << problem;
    EXPECT_TRUE(LiveTokens::LooksLikeToken(*phone)) << *phone;
    EXPECT_NE(*phone, *tablet);

    std::vector<LiveTokens::Token> tokens = LiveTokens::Read(tree);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].label, "phone");
    EXPECT_EQ(tokens[0].value, *phone);
    EXPECT_TRUE(LiveTokens::Matches(tokens, *tablet));
    EXPECT_FALSE(LiveTokens::Matches(tokens, phone->substr(0, 31)));
    EXPECT_FALSE(LiveTokens::Matches(tokens, *phone + "0"));
    EXPECT_FALSE(LiveTokens::Matches(tokens, ""));
    EXPECT_TRUE(IsSecretSetting(kLiveTokensGroup, "phone")) << "never shown by the command line";

    // A label made again gets a new token; the old one stops working.
    const std::optional<std::string> again = LiveTokens::Add(tree, "phone", &problem);
    ASSERT_TRUE(again);
    tokens = LiveTokens::Read(tree);
    EXPECT_EQ(tokens.size(), 2u);
    EXPECT_FALSE(LiveTokens::Matches(tokens, *phone));

    EXPECT_TRUE(LiveTokens::Revoke(tree, "PHONE"));
    EXPECT_FALSE(LiveTokens::Revoke(tree, "phone"));
    tokens = LiveTokens::Read(tree);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].label, "Kitchen tablet");
    EXPECT_EQ(tokens[0].value, *tablet);
    EXPECT_TRUE(LiveTokens::Revoke(tree, "Kitchen tablet"));
    EXPECT_TRUE(LiveTokens::Read(tree).empty());
}

TEST(LiveTokens, LabelsThatCannotBeNamedAreRefused)
{
    ConfigTree tree;
    for (const std::string& label : {std::string(), std::string(65, 'x'), std::string("a/b"),
                                    std::string("a=b"), std::string("line\nend")}) {
        std::string problem;
        EXPECT_FALSE(LiveTokens::Add(tree, label, &problem)) << label;
        EXPECT_FALSE(problem.empty());
    }
    EXPECT_TRUE(LiveTokens::Read(tree).empty());
}

TEST(LiveTokens, TheProfileKeepsThemEnciphered)
{
    test::TempDir dir;
    ConfigTree tree;
    tree.SetFileKey("0123456789abcdefgh");
    std::string problem;
    const std::optional<std::string> token = LiveTokens::Add(tree, "phone", &problem);
    ASSERT_TRUE(token);
    const std::string path = dir.File("Default.orp");
    ASSERT_TRUE(tree.Save(path));
    std::ifstream in(path, std::ios::binary);
    const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(stored.find(*token), std::string::npos);

    ConfigTree loaded;
    loaded.SetFileKey("0123456789abcdefgh");
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_TRUE(LiveTokens::Matches(LiveTokens::Read(loaded), *token));
}

}  // namespace
}  // namespace stillwave
