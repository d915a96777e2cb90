#include "engines/converter/frame_parallel_chain.h"

#include <atomic>
#include <chrono>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include "engines/converter/converter.h"
#include "engines/converter/filter_chain_internal.h"

namespace rm::converter {

namespace {
std::atomic<bool> g_parallelToneMapping{true};
}

void setParallelToneMapping(bool enabled) { g_parallelToneMapping.store(enabled); }
bool parallelToneMappingEnabled() { return g_parallelToneMapping.load(); }

FrameParallelChain::~FrameParallelChain() { Close(); }

int FrameParallelChain::Open(int copies, const std::string& chain, const std::string& bufferArgs)
{
    Close();
    for (int i = 0; i < copies; ++i) {
        auto c = std::make_unique<Copy>();
        // Each copy has a core of its own: its filters work in one piece.
        if (const int err = BuildFilterChain(c->graph, c->src, c->sink, bufferArgs, chain); err < 0) {
            Close();
            return err;
        }
        // Two pictures waiting per copy: the copy never waits for the next while one is handed in.
        c->in = std::make_unique<BoundedQueue<FramePtr>>(2);
        c->out = std::make_unique<BoundedQueue<Result>>(4);
        m_copies.push_back(std::move(c));
    }
    m_outTb = av_buffersink_get_time_base(m_copies.front()->sink);
    for (auto& c : m_copies)
        c->thread = std::thread(Work, c.get());
    return 0;
}

void FrameParallelChain::Work(Copy* c)
{
    FramePtr f;
    for (;;) {
        auto r = c->in->pop(f, std::chrono::milliseconds(1000));
        if (r == BoundedQueue<FramePtr>::Pop::Timeout)
            continue;
        if (r == BoundedQueue<FramePtr>::Pop::Aborted)
            return;
        Result result;
        result.error = av_buffersrc_add_frame_flags(c->src, f.get(), 0);
        f.reset();
        while (result.error >= 0) {
            FramePtr o = NewFrame();
            if (!o) {
                result.error = AVERROR(ENOMEM);
                break;
            }
            const int err = av_buffersink_get_frame(c->sink, o.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                break;
            if (err < 0)
                result.error = err;
            else
                result.frames.push_back(std::move(o));
        }
        if (!c->out->push(std::move(result)))
            return;
    }
}

bool FrameParallelChain::Submit(const AVFrame* f)
{
    if (m_copies.empty() || m_failed)
        return false;
    FramePtr ref(av_frame_clone(f));
    if (!ref)
        return false;
    Copy& c = *m_copies[size_t(m_submitted % (long long)m_copies.size())];
    if (!c.in->push(std::move(ref)))
        return false;
    ++m_submitted;
    return true;
}

int FrameParallelChain::Receive(std::vector<FramePtr>& out, bool wait)
{
    out.clear();
    if (m_failed)
        return AVERROR_EXTERNAL;
    if (m_received == m_submitted)
        return 0;
    Copy& c = *m_copies[size_t(m_received % (long long)m_copies.size())];
    Result r;
    for (;;) {
        auto got = c.out->pop(r, std::chrono::milliseconds(wait ? 1000 : 0));
        if (got == BoundedQueue<Result>::Pop::Item)
            break;
        if (got == BoundedQueue<Result>::Pop::Aborted) {
            m_failed = true;
            return AVERROR_EXIT;
        }
        if (!wait)
            return 0;
    }
    ++m_received;
    if (r.error < 0) {
        m_failed = true;
        return r.error;
    }
    out = std::move(r.frames);
    return 1;
}

void FrameParallelChain::Close()
{
    for (auto& c : m_copies) {
        c->in->abort();
        c->out->abort();
    }
    for (auto& c : m_copies) {
        if (c->thread.joinable())
            c->thread.join();
        avfilter_graph_free(&c->graph);
    }
    m_copies.clear();
    m_submitted = m_received = 0;
    m_failed = false;
}

} // namespace rm::converter
