// Throughput of the colored print routine on a terminal console whose output
// is thrown away after every run: plain text and text dense with codes.
#include <benchmark/benchmark.h>

#include <string>

#include "console/ansi_console.h"
#include "format_calls.h"
#include "printer/code_scanner.h"

namespace {

// Derives from AnsiConsole to reach `output_`, where the painted bytes gather; without a discard
// after each run they would pile up across iterations.
class DiscardingTerminal final : public kolrix::detail::AnsiConsole {
public:
    DiscardingTerminal() : AnsiConsole(true) {}
    void discard() { output_.clear(); }
};

// Repeats `unit` past `size`, then cuts to exactly `size` bytes, so a code may be split: 1024
// bytes of the 68-byte dense unit are 15 whole units and "ab[r". An empty `unit` would never end
// the loop.
std::string text_of(std::size_t size, const std::string& unit) {
    std::string text;
    // The loop overshoots by less than one unit, so this room suffices.
    text.reserve(size + unit.size());
    while (text.size() < size) {
        text += unit;
    }
    text.resize(size);
    return text;
}

const std::string plain_unit = "The quick brown fox jumps over the lazy dog; ";
// One code about every 8 bytes: known and unknown, foreground and background.
const std::string dense_unit = "ab[red]cd[bluebg]ef[RED]gh[lgreen]i[-]jk[x]lm[ybg]no[def]pq[whitebg]";

// The text is built before the timed loop; painting and discarding are both timed.
void run(benchmark::State& state, const std::string& unit) {
    const std::string text = text_of(static_cast<std::size_t>(state.range(0)), unit);
    DiscardingTerminal console;
    for (auto _ : state) {
        kolrix::detail::paint_text(console, text);
        benchmark::DoNotOptimize(console.output().data());
        console.discard();
    }
    // Counts bytes of input text, codes included, not the escape sequences written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void plain(benchmark::State& state) {
    run(state, plain_unit);
}

void dense(benchmark::State& state) {
    run(state, dense_unit);
}

// Same text as `dense`, but passed as a "%s" argument, so the difference shows what formatting
// adds.
void formatted(benchmark::State& state) {
    const std::string text = text_of(static_cast<std::size_t>(state.range(0)), dense_unit);
    DiscardingTerminal console;
    for (auto _ : state) {
        kolrix::detail::testing::print_colored(console, "%s", text.c_str());
        console.discard();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Sizes are 1 KiB, 64 KiB and 1.5 MiB.
BENCHMARK(plain)->Arg(1 << 10)->Arg(64 << 10)->Arg(1536 << 10);
BENCHMARK(dense)->Arg(1 << 10)->Arg(64 << 10)->Arg(1536 << 10);
BENCHMARK(formatted)->Arg(1 << 10)->Arg(64 << 10)->Arg(1536 << 10);

}  // namespace
