// Random received data, cut into random pieces, through every emulation: nothing may crash, and
// the emulation never asks the host for anything off the screen. The libFuzzer target goes
// further; this keeps a fixed sample in every test run.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "harness.h"
#include "vostel/os/assert.h"

using namespace plavantest;

namespace {

// Bytes drawn mostly from what sequences are made of, so that many of them get far.
std::string RandomBlock(std::mt19937& rng, std::size_t size) {
    static const std::string alphabet =
        "\x1b\x1b\x1b\x9b[[;;;0123456789?>!@{HJKABCDfdGmrhlYiDEMc#()= \r\n\b\t\a\x05"
        "LMPSTXgsu78pq\x0e\x0fNO~}|no";
    std::string block(size, '\0');
    for (char& c : block) {
        const unsigned pick = rng() % 4;
        c = pick == 0 ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()];
    }
    return block;
}

TEST(RandomInput, EveryEmulationStaysOnTheScreen) {
    // The instance reports a region or saved cursor off the screen at the end of each block.
    halvo::AssertCounter asserts;
    std::mt19937 rng(20240517);
    for (int number : {2, 5, 3, 4, 14, 13, 15}) {
        for (int variant = 0; variant < 4; ++variant) {
            vekhost::Terminal::SETTINGS settings;
            settings.columns = variant == 3 ? 17 : 80;
            settings.rows = variant == 3 ? 5 : 24;
            settings.captureFilter = variant & 1;
            settings.batchScroll = variant >> 1;
            auto t = Open(number, settings);
            t->KeepCallRecords(false);
            for (int round = 0; round < 40; ++round) {
                const std::string block = RandomBlock(rng, 1 + rng() % 600);
                std::size_t at = 0;
                while (at < block.size()) {
                    const std::size_t piece = 1 + rng() % 40;
                    if (rng() % 8 == 0) {
                        std::u16string wide;
                        for (std::size_t i = at; i < std::min(block.size(), at + piece); ++i)
                            wide += static_cast<char16_t>(static_cast<unsigned char>(block[i]) |
                                                          ((rng() % 3) << 8));
                        t->Feed(wide);
                    } else {
                        t->Feed(std::string_view(block).substr(at, piece));
                    }
                    at += piece;
                    ASSERT_EQ(t->Screen().OffScreenRequests(), 0)
                        << "emulation " << number << " variant " << variant;
                    ASSERT_EQ(asserts.Count(), 0) << "emulation " << number << " variant " << variant << ": "
                                                  << (asserts.Count() ? asserts.Last().condition : "");
                }
                if (round % 10 == 9) t->Call([](EmulatorBase& e) { return e.Reset(nullptr); });
                t->ClearRecords();
            }
        }
    }
}

}  // namespace
