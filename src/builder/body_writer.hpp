// The image body: each directory's table with placeholder entries, its files'
// data, then its subdirectories, depth-first from the current position.
#pragma once

#include "builder/data_source.hpp"
#include "builder/layers.hpp"
#include "image/report_sink.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <vector>

namespace diskorra {

class BodyWriter {
public:
    BodyWriter(Stream& image, LayerTable& table, ReportSink& sink, DataSource& data)
        : image_(image), table_(table), sink_(sink), data_(data) {}

    // Lays the body out without moving any file data: the image position
    // passes over each file's data instead. Positions, sizes and attributes
    // come out as in a real run, so a second run can write every entry whole.
    void planOnly() { planOnly_ = true; }

    // Writes layer L and everything below it at the image position (a sector
    // boundary), filling in positions, sizes and attributes; returns the
    // sector at which L's table starts.
    std::uint32_t writeLayer(std::uint32_t L);

private:
    std::uint32_t currentSector() const;
    void writeTable(tLayer& layer);
    void writeFileData(tFILE& file);
    void copyData(Stream& source, std::int64_t size);

    Stream& image_;
    LayerTable& table_;
    ReportSink& sink_;
    DataSource& data_;
    bool planOnly_ = false;
    std::vector<unsigned char> buffer_;
};

} // namespace diskorra
