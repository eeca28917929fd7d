// The image body of a planned layer table: each directory's table, its files'
// data, then its subdirectories, depth-first, front to back; or, in the kept
// layout, each table and file's data at its own sector, zeros between.
#pragma once

#include "builder/data_source.hpp"
#include "builder/image_plan.hpp"
#include "builder/layers.hpp"
#include "image/report_sink.hpp"
#include "image/stream.hpp"

#include <cstdint>
#include <vector>

namespace diskorra {

class BodyWriter {
public:
    BodyWriter(Stream& image, const LayerTable& table, ReportSink& sink, DataSource& data)
        : image_(image), table_(table), sink_(sink), data_(data) {}

    // Writes layer L and everything below it at the image position, which is
    // where the plan put L's table (see image_plan.hpp).
    void writeLayer(std::uint32_t L);

    // Writes the pieces, in the order of their sectors (see kept_plan.hpp),
    // each at its place, passing over the sectors between them, which read as
    // zeros (holes in a plain image).
    void writeInPlace(const std::vector<PlacedPiece>& pieces);

private:
    void announceLayer(const tLayer& layer);
    void writeTable(const tLayer& layer);
    void writeFileData(const tFILE& file);
    void copyData(Stream& source, std::int64_t size);
    void writeKeepingHoles(std::size_t n, bool lastOfFile);
    static void requireSize(const Stream& source, const tFILE& file);

    Stream& image_;
    const LayerTable& table_;
    ReportSink& sink_;
    DataSource& data_;
    std::vector<unsigned char> buffer_;
};

} // namespace diskorra
