#pragma once
// A conversion job whose output keeps every pixel: FFV1 in Matroska, 480x360 at 25 pictures a
// second, no sound. For tests that compare two outputs picture by picture.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engines/converter/converter.h"

namespace rmtest {

struct ConvertJobDeleter {
    void operator()(rm::converter::ConvertJob* j) const { rm::converter::releaseMediaUIOption(j); }
};
using ConvertJobPtr = std::unique_ptr<rm::converter::ConvertJob, ConvertJobDeleter>;

// Inputs are added with createMediaUIOption; run it with converteToMedia(job, "matroska", 0).
inline ConvertJobPtr LosslessSmallJob(const std::string& out)
{
    ConvertJobPtr job(rm::converter::createGroupMediaUIOption(nullptr, "matroska", 0));
    auto set = [](char*& f, const char* v) {
        std::free(f);
        f = rm::converter::CopyText(v);
    };
    set(job->VideoCodec, "ffv1");
    set(job->FrameSize, "480x360");
    job->FrameRate = 25;
    job->Filled = 1;
    std::snprintf(job->OutputPath, sizeof job->OutputPath, "%s", out.c_str());
    return job;
}

} // namespace rmtest
