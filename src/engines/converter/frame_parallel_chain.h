#pragma once
// Copies of one filter chain, each run by a thread of its own, that take pictures in turn and
// give them back in their order. For chains that treat every picture on its own (one picture in,
// one out, nothing kept from the pictures before): the copies then make exactly the pictures one
// chain would, while a heavy chain (an HDR picture's tone mapping at full size) keeps every core
// busy.

#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

#include "engines/converter/frame_ptr.h"
#include "engines/converter/pipeline_queue.h"

struct AVFilterGraph;
struct AVFilterContext;

namespace rm::converter {

class FrameParallelChain {
public:
    FrameParallelChain() = default;
    ~FrameParallelChain();
    FrameParallelChain(const FrameParallelChain&) = delete;
    FrameParallelChain& operator=(const FrameParallelChain&) = delete;

    // Makes `copies` copies of `chain`, each fed by a buffer source made with `bufferArgs`
    // (BufferSourceArgs), and starts their threads. Returns 0 or a negative FFmpeg error (nothing
    // is left running then).
    int Open(int copies, const std::string& chain, const std::string& bufferArgs);
    bool IsOpen() const { return !m_copies.empty(); }
    int Copies() const { return int(m_copies.size()); }
    // The time base of the pictures given back.
    AVRational OutputTimeBase() const { return m_outTb; }

    // Hands a picture (a new reference to it) to the next copy. False after a failure or Abort.
    bool Submit(const AVFrame* f);
    // Pictures handed in and not yet given back.
    int InFlight() const { return int(m_submitted - m_received); }
    // The oldest picture's results, in order (usually one picture). Waits for them when `wait`;
    // otherwise gives them only when that copy is already done. Returns 1 with results, 0 when
    // nothing is waiting (or, without `wait`, not done yet), a negative FFmpeg error when a copy
    // failed or the chain was aborted.
    int Receive(std::vector<FramePtr>& out, bool wait);
    // Stops every copy and waits for its thread; pictures still in flight are dropped.
    void Close();

private:
    struct Result {
        std::vector<FramePtr> frames;
        int error = 0;
    };
    struct Copy {
        AVFilterGraph* graph = nullptr;
        AVFilterContext* src = nullptr;
        AVFilterContext* sink = nullptr;
        std::unique_ptr<BoundedQueue<FramePtr>> in;
        std::unique_ptr<BoundedQueue<Result>> out;
        std::thread thread;
    };
    static void Work(Copy* c);

    std::vector<std::unique_ptr<Copy>> m_copies;
    AVRational m_outTb{1, 1};
    long long m_submitted = 0;
    long long m_received = 0;
    bool m_failed = false;
};

} // namespace rm::converter
