// An opener that remembers which host files it opened for reading.
#include "host/file_stream.hpp"

namespace diskorra {

StreamOpener notingReadFiles(StreamOpener open, std::vector<fs::FileId>& ids) {
    return [open = std::move(open), &ids](const std::string& path, OpenMode mode) {
        std::unique_ptr<Stream> stream = open(path, mode);
        if (mode == OpenMode::Read)
            if (const auto id = openedFileId(*stream)) ids.push_back(*id);
        return stream;
    };
}

} // namespace diskorra
