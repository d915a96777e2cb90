// An HDR picture's tone mapping runs in copies of its chain that take the pictures in turn. Seen
// from outside: the pictures come back in their order, the output is the very one a single chain
// makes, and the copies are made exactly where the chain treats each picture on its own (the
// number of scalers the library sets up tells how many chains ran).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "engines/converter/converter.h"
#include "engines/converter/filter_chain_internal.h"
#include "engines/converter/frame_parallel_chain.h"
#include "engines/messages/result_codes.h"
#include "support/colour_fixtures.h"
#include "support/lossless_job.h"
#include "support/media_fixture.h"
#include "support/scaler_log.h"
#include "support/source_fixtures.h"

using namespace rm::converter;

namespace {

// The buffer arguments of the grey pictures below.
const std::string kGreyArgs = BufferSourceArgs(64, 48, AV_PIX_FMT_GRAY8, 1, 25, 1, 1);

FramePtr GreyFrame(int value, int64_t pts)
{
    FramePtr f = NewFrame();
    f->format = AV_PIX_FMT_GRAY8;
    f->width = 64;
    f->height = 48;
    f->sample_aspect_ratio = {1, 1};
    if (av_frame_get_buffer(f.get(), 0) < 0)
        return nullptr;
    for (int y = 0; y < f->height; ++y)
        std::memset(f->data[0] + y * f->linesize[0], value, size_t(f->width));
    f->pts = pts;
    return f;
}

// Pictures handed in one after the other come back in that order, whether they are taken as they
// are done or all at the end, with each copy's pictures in their place.
TEST(FrameParallelChain, GivesEveryPictureBackInItsOrder)
{
    for (int copies : {2, 3}) {
        SCOPED_TRACE(copies);
        FrameParallelChain chain;
        ASSERT_EQ(chain.Open(copies, "boxblur=2,scale=32:24", kGreyArgs), 0);
        EXPECT_EQ(chain.Copies(), copies);
        EXPECT_EQ(chain.OutputTimeBase().den, 25);
        std::vector<int64_t> pts;
        std::vector<int> values;
        std::vector<FramePtr> done;
        auto take = [&](bool wait) {
            int r;
            while ((r = chain.Receive(done, wait)) == 1)
                for (auto& f : done) {
                    pts.push_back(f->pts);
                    values.push_back(f->data[0][12 * f->linesize[0] + 16]);
                    EXPECT_EQ(f->width, 32);
                }
            EXPECT_EQ(r, 0);
        };
        for (int i = 0; i < 14; ++i) {
            auto f = GreyFrame(10 * i, i);
            ASSERT_TRUE(chain.Submit(f.get()));
            if (i % 5 == 4)
                take(false);
        }
        take(true);
        EXPECT_EQ(chain.InFlight(), 0);
        ASSERT_EQ(pts.size(), 14u);
        for (int i = 0; i < 14; ++i) {
            EXPECT_EQ(pts[size_t(i)], i);
            EXPECT_EQ(values[size_t(i)], 10 * i) << "picture " << i;
        }
    }
}

TEST(FrameParallelChain, AChainThatCannotBeMadeLeavesNothingRunning)
{
    auto first = GreyFrame(0, 0);
    FrameParallelChain chain;
    EXPECT_LT(chain.Open(2, "scale=32:24,no_such_filter", kGreyArgs), 0);
    EXPECT_FALSE(chain.IsOpen());
    EXPECT_FALSE(chain.Submit(first.get()));
    std::vector<FramePtr> done;
    EXPECT_EQ(chain.Receive(done, true), 0);
}

// ------------------------------------------------------------------ whole conversions

// A phone's HDR clip: moving, 960x540 at 30 pictures a second, HEVC Main 10, BT.2020 and PQ
// (or HLG), 2 s.
std::string HdrClip(const std::string& transfer)
{
    return rmtest::sources::Made("moving-" + transfer + ".mp4",
                                 "-f lavfi -i testsrc2=s=960x540:r=30:d=2 " + rmtest::colour::HdrEncoding(transfer));
}

// Joins the clip with its own second half (two inputs, so each input's end is flushed) into
// lossless 480x360 at 25 pictures a second; returns the output ("" on failure) and how many
// scalers brought 960x540 pictures to the frame.
std::string ConvertJoined(const std::string& source, const std::string& name, bool copies, int effect,
                          int& scalers)
{
    const std::string out = rmtest::FixtureDir() + "/" + name + (copies ? "-copies" : "-one") + ".mkv";
    rmtest::ConvertJobPtr job = rmtest::LosslessSmallJob(out);
    createMediaUIOption(job.get(), source.c_str())->ColorEffect = effect;
    ConvertInput* second = createMediaUIOption(job.get(), source.c_str());
    second->Start = 1;
    second->ColorEffect = effect;
    setParallelToneMapping(copies);
    int32_t rc;
    {
        rmtest::ScalerSizes sizes;
        rc = converteToMedia(job.get(), "matroska", 0);
        scalers = sizes.scalersFor({960, 540});
    }
    setParallelToneMapping(true);
    return rc == 0 ? out : "";
}

// Every picture's checksum and time, as the ffmpeg tool decodes the file.
std::string Pictures(const std::string& path)
{
    std::string md5 = rmtest::sources::Capture("ffmpeg -nostdin -v error -i " + rmtest::sources::Quoted(path) +
                                               " -map 0:v -f framemd5 -");
    std::string lines;
    size_t at = 0;
    while (at < md5.size()) {
        size_t end = md5.find('\n', at);
        if (end == std::string::npos)
            end = md5.size();
        if (md5[at] != '#')
            lines += md5.substr(at, end - at + 1);
        at = end + 1;
    }
    return lines;
}

int Count(const std::string& lines) { return int(std::count(lines.begin(), lines.end(), '\n')); }

// The first line where two listings part ("" when they are the same).
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return "";
    at = a.rfind('\n', at == 0 ? 0 : at - 1);
    at = at == std::string::npos ? 0 : at + 1;
    auto line = [&](const std::string& s) {
        return at >= s.size() ? std::string("(end)") : s.substr(at, s.find('\n', at) - at);
    };
    return "one chain: " + line(a) + "\ncopies:    " + line(b);
}

// The copies are made for HDR (PQ and HLG) and give the pictures one chain gives, in the same
// order and at the same times, across the join of two inputs. Old film's grain moves from
// picture to picture, so that chain, and an SDR clip's light one, stay single.
TEST(ToneMappingCopies, HdrPicturesComeOutAsOneChainMakesThem)
{
    struct Case {
        const char* name;
        std::string source;
        int effect;
        bool copied;
    };
    const std::string sdr = rmtest::sources::Made(
        "moving-sdr.mp4", "-f lavfi -i testsrc2=s=960x540:r=30:d=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -an");
    const Case cases[] = {
        {"pq", HdrClip("smpte2084"), 0, true},
        {"hlg-grey", HdrClip("arib-std-b67"), 1, true},
        {"pq-old-film", HdrClip("smpte2084"), 3, false},
        {"sdr", sdr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.source.empty());
        int oneScalers = 0, copiesScalers = 0;
        const std::string one = ConvertJoined(c.source, c.name, false, c.effect, oneScalers);
        const std::string copied = ConvertJoined(c.source, c.name, true, c.effect, copiesScalers);
        ASSERT_FALSE(one.empty());
        ASSERT_FALSE(copied.empty());
        // One chain per input, or one copy of it per core (at least two) per input.
        EXPECT_EQ(oneScalers, 2);
        if (c.copied)
            EXPECT_GE(copiesScalers, 4);
        else
            EXPECT_EQ(copiesScalers, 2);
        const std::string a = Pictures(one), b = Pictures(copied);
        // 2 s and 1 s of the clip at 25 pictures a second.
        EXPECT_NEAR(Count(a), 75, 2);
        if (c.effect != 3)
            EXPECT_EQ(FirstDifference(a, b), "") << Count(a) << " and " << Count(b) << " pictures";
        else
            EXPECT_EQ(Count(a), Count(b));
    }
}

// A run cancelled while the copies are at work stops, with nothing under the output's name: no
// copy is left running or waiting.
TEST(ToneMappingCopies, ACancelMidRunStopsEveryCopy)
{
    const std::string clip = HdrClip("smpte2084");
    ASSERT_FALSE(clip.empty());
    // The user cancels once the output has reached half a second: the copies are running then.
    static std::atomic<int32_t> cancel{0};
    struct CancelMidRun : rm::MessageSink {
        void post(uint32_t, intptr_t wparam, intptr_t) override
        {
            const auto* p = reinterpret_cast<const ConvertProgress*>(wparam);
            if (p && p->Position >= 0.5)
                cancel = 1;
        }
    } sink;
    cancel = 0;
    ProgressHandle h{+[]() -> int32_t { return cancel.load(); }, &sink};
    const std::string out = rmtest::FixtureDir() + "/cancelled-copies.mkv";
    rmtest::ConvertJobPtr job = rmtest::LosslessSmallJob(out);
    createMediaUIOption(job.get(), clip.c_str());
    createMediaUIOption(job.get(), clip.c_str());
    setProgressHandle(&h);
    const int32_t rc = converteToMedia(job.get(), "matroska", 0);
    setProgressHandle(nullptr);
    EXPECT_EQ(cancel.load(), 1) << "the run ended before it could be cancelled";
    EXPECT_EQ(rc, rm::messages::kResultCancelled);
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
