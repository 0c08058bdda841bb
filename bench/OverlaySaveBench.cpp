// The periodic save of a large overlay set: the check that finds nothing changed (what runs
// every two seconds) and the forced save of shutdown, for sets of 1 000 and 10 000 elements.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/SettingsSaver.h"
#include "config/ConfigTree.h"
#include "log/EventLog.h"
#include "overlay/OverlaySet.h"
#include "platform/UserStore.h"

#include <string>

namespace {

using namespace stillwave;

void FillSet(OverlaySet& set, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        OverlayElement* element = set.Add();
        element->Type = static_cast<std::uint32_t>(i % 6 + 1);
        const auto x = static_cast<std::int32_t>(i % 600);
        element->rect = Rect{x, 10, x + 40, 60};
        element->Scale = Rect{0, 0, 640, 480};
        element->Data.Set("Element text " + std::to_string(i));
        element->Font.SetFaceName("Arial");
    }
}

// What the saver needs around it, in a folder of its own.
struct SaverBench {
    explicit SaverBench(std::int64_t count)
    {
        FillSet(set, count);
        tree.SetNumber("Settings", "RunTimes", 3);
    }
    QTemporaryDir folder;
    UserStore store;
    EventLog log{store};
    ConfigTree tree;
    OverlaySet set;
    SettingsSaver saver{folder.path().toStdString(), tree, set, log};
};

void BM_SaveChangedNothingChanged(benchmark::State& state)
{
    SaverBench bench(state.range(0));
    if (!bench.saver.SaveAll()) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.saver.SaveChanged());
}
BENCHMARK(BM_SaveChangedNothingChanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveAll(benchmark::State& state)
{
    SaverBench bench(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.saver.SaveAll());
}
BENCHMARK(BM_SaveAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
