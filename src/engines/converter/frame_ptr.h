#pragma once
// An owned FFmpeg picture or sound frame, freed with its buffers.

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

namespace rm::converter {

struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

inline FramePtr NewFrame() { return FramePtr(av_frame_alloc()); }

} // namespace rm::converter
