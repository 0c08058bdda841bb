#include "overlay/OverlayHistory.h"

#include "effects/EffectCatalogue.h"
#include "effects/EffectChain.h"
#include "overlay/OverlayDefaults.h"
#include "overlay/OverlaySet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace stillwave {
namespace {

using test::ReadFile;
using test::TempDir;

constexpr Rect kFrame{0, 0, 320, 240};

OverlayElement* Place(OverlaySet& set, ElementType kind, int x, int y)
{
    OverlayElement fresh;
    MakeElementDefaults(fresh, kind, x, y, "/program", 0x00DBCDBF);
    fresh.rect = Rect{x, y, x + 100, y + 25};
    fresh.Scale = kFrame;
    return set.Add(&fresh);
}

OverlayElement* Nth(const OverlaySet& set, std::size_t n)
{
    auto it = set.Elements().begin();
    std::advance(it, n);
    return it->get();
}

class OverlayHistoryTest : public ::testing::Test {
protected:
    std::string Saved()
    {
        const std::string path = dir_.File("saved.oro");
        EXPECT_TRUE(set_.SaveFile(path));
        return ReadFile(path);
    }

    TempDir dir_;
    OverlaySet set_;
};

// Every kind of edit, each a step: walking back and forth through them gives, at every step, the
// very file the set saved when that step was made.
TEST_F(OverlayHistoryTest, ScriptedEditsRestoreTheSavedFileByteForByte)
{
    {
        OverlaySet other;
        Place(other, ElementType::Rectangle, 5, 5);
        Place(other, ElementType::Date, 50, 60);
        ASSERT_TRUE(other.SaveFile(dir_.File("other.oro")));
    }
    OverlayHistory history(set_);
    const struct {
        const char* name;
        std::function<void()> edit;
    } script[] = {
        {"place", [&] { Place(set_, ElementType::Text, 10, 10)->Data.Set("Hello"); }},
        {"place another", [&] { Place(set_, ElementType::Time, 40, 100); }},
        {"move", [&] { Nth(set_, 0)->rect = Rect{30, 20, 130, 45}; }},
        {"resize", [&] { Nth(set_, 0)->rect.right += 40; }},
        {"properties", [&] {
             Nth(set_, 1)->Color = 0x0000FF;
             Nth(set_, 1)->Shadow = -7;
         }},
        {"paste", [&] { set_.Add(Nth(set_, 0)->ToRecord())->rect = Rect{20, 20, 160, 45}; }},
        // Dragged off the frame: a saved file leaves it out, the history must not.
        {"drag off the frame", [&] { Nth(set_, 2)->rect = Rect{400, 300, 540, 325}; }},
        {"delete", [&] { set_.Remove(Nth(set_, 0)); }},
        {"new", [&] { set_.Clear(); }},
        {"load", [&] { ASSERT_TRUE(set_.LoadFile(dir_.File("other.oro"))); }},
    };
    std::vector<std::string> files{Saved()};
    std::vector<std::size_t> counts{set_.Count()};
    for (const auto& step : script) {
        step.edit();
        EXPECT_TRUE(history.Record()) << step.name;
        files.push_back(Saved());
        counts.push_back(set_.Count());
        EXPECT_NE(files.back(), files[files.size() - 2]) << step.name << " saved nothing new";
    }
    // The off-frame element is back when its drag is undone, not lost with the file's rules.
    for (std::size_t i = files.size() - 1; i-- > 0;) {
        ASSERT_TRUE(history.CanUndo());
        EXPECT_TRUE(history.Undo().overlay);
        EXPECT_EQ(Saved(), files[i]) << "undo of " << script[i].name;
        EXPECT_EQ(set_.Count(), counts[i]) << "undo of " << script[i].name;
    }
    EXPECT_FALSE(history.CanUndo());
    for (std::size_t i = 1; i < files.size(); ++i) {
        ASSERT_TRUE(history.CanRedo());
        history.Redo();
        EXPECT_EQ(Saved(), files[i]) << "redo of " << script[i - 1].name;
        EXPECT_EQ(set_.Count(), counts[i]) << "redo of " << script[i - 1].name;
    }
    EXPECT_FALSE(history.CanRedo());
}

// Holders of an element (the selection, the Properties window, an effects editor) keep a valid
// one across undo and redo when the element itself stays.
TEST_F(OverlayHistoryTest, ElementsThatStayKeepTheirIdentityAndEffectsChain)
{
    OverlayElement* picture = Place(set_, ElementType::Picture, 10, 10);
    OverlayHistory history(set_);
    picture->chain = std::make_unique<EffectChain>();  // as the effects editor makes it
    const EffectChain* shown = picture->chain.get();
    picture->chain->AddEffect(kEffectMirror);
    ASSERT_TRUE(history.Record());
    picture->rect = Rect{50, 50, 150, 75};
    ASSERT_TRUE(history.Record());

    history.Undo();
    ASSERT_TRUE(set_.Contains(picture));
    EXPECT_EQ(picture->rect, (Rect{10, 10, 110, 35}));
    history.Undo();
    ASSERT_TRUE(set_.Contains(picture));
    ASSERT_EQ(picture->chain.get(), shown);
    EXPECT_TRUE(picture->chain->IsEmpty());
    history.Redo();
    ASSERT_EQ(picture->chain.get(), shown);
    ASSERT_EQ(picture->chain->Count(), 1u);
    EXPECT_EQ(picture->chain->At(0)->type, kEffectMirror);

    // An element made again by an undo of its deletion is a new one, and later undos find it.
    set_.Remove(picture);
    ASSERT_TRUE(history.Record());
    history.Undo();
    ASSERT_EQ(set_.Count(), 1u);
    OverlayElement* again = Nth(set_, 0);
    history.Undo();
    EXPECT_TRUE(set_.Contains(again));
    EXPECT_EQ(again->rect, (Rect{10, 10, 110, 35}));
}

TEST_F(OverlayHistoryTest, LiveChainStepsLeaveTheOverlayAlone)
{
    EffectChain live;
    OverlayElement* text = Place(set_, ElementType::Text, 10, 10);
    OverlayHistory history(set_, &live);
    live.AddEffect(kEffectGrayscale);
    ASSERT_TRUE(history.Record());
    live.AddEffect(kEffectNegative);
    ASSERT_TRUE(history.Record());

    const OverlayHistory::Restored undone = history.Undo();
    EXPECT_TRUE(undone.liveChain);
    EXPECT_FALSE(undone.overlay);
    EXPECT_TRUE(set_.Contains(text));
    ASSERT_EQ(live.Count(), 1u);
    EXPECT_EQ(live.At(0)->type, kEffectGrayscale);
    history.Undo();
    EXPECT_TRUE(live.IsEmpty());
    history.Redo();
    history.Redo();
    ASSERT_EQ(live.Count(), 2u);
    EXPECT_EQ(live.At(1)->type, kEffectNegative);
}

TEST_F(OverlayHistoryTest, MergedRunsNoOpsAndRedoAfterUndo)
{
    OverlayElement* text = Place(set_, ElementType::Text, 10, 10);
    OverlayHistory history(set_);
    EXPECT_FALSE(history.Record()) << "nothing changed";
    const std::uintptr_t typing = 1;
    for (const char* data : {"a", "ab", "abc"}) {
        text->Data.Set(data);
        history.Record(typing);
    }
    EXPECT_EQ(history.UndoSteps(), 1u);
    text->rect.left = 0;
    history.Record(2);
    text->Data.Set("abcd");
    history.Record(typing);  // another run: its own step
    EXPECT_EQ(history.UndoSteps(), 3u);
    // A run that ends where it began leaves no step behind.
    text->Color = 1;
    history.Record(3);
    text->Color = 0x00FFFFFF;
    history.Record(3);
    EXPECT_EQ(history.UndoSteps(), 3u);

    history.Undo();
    EXPECT_EQ(text->Data.View(), "abc");
    EXPECT_FALSE(history.Record()) << "undo is not an edit";
    EXPECT_TRUE(history.CanRedo());
    history.Undo();
    history.Undo();
    EXPECT_EQ(text->Data.View(), "");
    text->Data.Set("x");
    history.Record(typing);  // after an undo a run starts afresh, and what was undone goes
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.UndoSteps(), 1u);
}

TEST_F(OverlayHistoryTest, StepsAndBytesAreCapped)
{
    OverlayElement* text = Place(set_, ElementType::Text, 10, 10);
    OverlayHistory history(set_, nullptr, {100, 1u << 30});
    for (int i = 1; i <= 150; ++i) {
        text->Shadow = i;
        history.Record();
    }
    EXPECT_EQ(history.UndoSteps(), 100u);
    while (history.CanUndo())
        history.Undo();
    EXPECT_EQ(text->Shadow, 50);

    const std::size_t oneState = set_.Snapshot().size();
    OverlayHistory small(set_, nullptr, {1000, oneState * 10});
    for (int i = 1; i <= 50; ++i) {
        text->Shadow = 100 + i;
        small.Record();
    }
    EXPECT_LE(small.BytesKept(), oneState * 10);
    EXPECT_GE(small.UndoSteps(), 8u);
    EXPECT_LT(small.UndoSteps(), 10u);
}

}  // namespace
}  // namespace stillwave
