#pragma once
// What the library's scalers were set up to do while a conversion runs, read from their own log
// line ("w:.. h:.. fmt:.. -> w:.. h:.. fmt:.."): which input sizes were scaled, and how many
// scalers were made for each. Only scalers that change the size count (format conversions that
// keep it are left out). One watcher at a time; it takes over the library's log while it lives.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

#include "engines/converter/converter.h"

namespace rmtest {

class ScalerSizes {
public:
    using Size = std::pair<int, int>;

    ScalerSizes()
    {
        std::lock_guard lock(s_mutex);
        s_seen = &m_seen;
        m_level = av_log_get_level();
        av_log_set_level(AV_LOG_VERBOSE);
        av_log_set_callback(&ScalerSizes::Log);
    }
    ~ScalerSizes()
    {
        std::lock_guard lock(s_mutex);
        s_seen = nullptr;
        av_log_set_level(m_level);
        rm::converter::setLibraryLogging(false);
    }
    ScalerSizes(const ScalerSizes&) = delete;
    ScalerSizes& operator=(const ScalerSizes&) = delete;

    // The input sizes scaled.
    std::set<Size> inputs() const
    {
        std::lock_guard lock(s_mutex);
        std::set<Size> sizes;
        for (const auto& [size, count] : m_seen)
            sizes.insert(size);
        return sizes;
    }
    // How many scalers were set up for pictures of this input size.
    int scalersFor(Size input) const
    {
        std::lock_guard lock(s_mutex);
        auto it = m_seen.find(input);
        return it == m_seen.end() ? 0 : it->second;
    }

private:
    static void Log(void*, int level, const char* fmt, va_list args)
    {
        if (level > AV_LOG_VERBOSE)
            return;
        char line[512];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(line, sizeof line, fmt, copy);
        va_end(copy);
        const char* arrow = std::strstr(line, " -> w:");
        int iw = 0, ih = 0, ow = 0, oh = 0;
        // The scale filter's line names the pixel formats; pad's and others' do not.
        if (!arrow || !std::strstr(line, " fmt:") || std::sscanf(line, "w:%d h:%d", &iw, &ih) != 2 ||
            std::sscanf(arrow, " -> w:%d h:%d", &ow, &oh) != 2)
            return;
        std::lock_guard lock(s_mutex);
        if (s_seen && (iw != ow || ih != oh))
            ++(*s_seen)[{iw, ih}];
    }
    static inline std::mutex s_mutex;
    static inline std::map<Size, int>* s_seen = nullptr;
    std::map<Size, int> m_seen;
    int m_level = AV_LOG_INFO;
};

} // namespace rmtest
