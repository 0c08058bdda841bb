// Configuration text and profile files at the size of a real profile: about a hundred entries
// in three groups, of every kind.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "config/ConfigTree.h"

namespace {

using stillwave::ConfigTree;

// Writes 60 numbers, 25 texts and 15 binary values, 100 entries in all; the index in each name
// keeps them distinct within their group.
void FillProfile(ConfigTree& tree)
{
    for (int i = 0; i < 60; ++i)
        tree.SetNumber("Settings", "Number" + std::to_string(i),
                       static_cast<std::uint32_t>(i * 977));
    for (int i = 0; i < 25; ++i)
        tree.SetString("Settings", "Text" + std::to_string(i),
                       "/home/user/webcam pictures/image " + std::to_string(i) + ".jpg");
    for (int i = 0; i < 10; ++i) {
        // Stored as its 16 raw bytes, so their order is the machine's own.
        const std::int32_t rect[4] = {i, 2 * i, 640 + i, 480 + i};
        tree.SetBinary("Positions", "Window" + std::to_string(i) + " (Window Position)", rect,
                       sizeof rect);
    }
    // The length here must stay at least the 60 given to SetBinary below, or it would read past
    // the string.
    const std::string font(60, '\x07');
    for (int i = 0; i < 5; ++i)
        tree.SetBinary("Overlay", "Font" + std::to_string(i), font.data(), 60);
}

void BM_Serialize(benchmark::State& state)
{
    ConfigTree tree;
    FillProfile(tree);
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.Serialize());
    const std::size_t size = tree.Serialize().size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Serialize);

void BM_Parse(benchmark::State& state)
{
    ConfigTree source;
    FillProfile(source);
    const std::string text = source.Serialize();
    // One tree takes every pass, so from the second on Parse meets a tree that has been filled
    // before.
    ConfigTree tree;
    for (auto _ : state)
        tree.Parse(text);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse);

// Save and Load of an enciphered profile in a temporary folder.
void BM_SaveLoadEnciphered(benchmark::State& state)
{
    // mkdtemp replaces the six X's in place, hence a string that can be written to.
    std::string folder =
        (std::filesystem::temp_directory_path() / "stillwave-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = folder + "/Default.orp";
    ConfigTree tree;
    tree.SetFileKey("Stillwave#Prof1le!");
    FillProfile(tree);
    ConfigTree read;
    // The same key as the writing tree, or Load could not read back what Save enciphered.
    read.SetFileKey("Stillwave#Prof1le!");
    for (auto _ : state) {
        // Load runs only when Save succeeded; a failure breaks instead of returning, so the folder
        // is still removed below.
        if (!tree.Save(path, ConfigTree::FileMode::Private) || !read.Load(path)) {
            state.SkipWithError("save or load failed");
            break;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_SaveLoadEnciphered);

}  // namespace
