// info's account of where an image runs: what it is, then for each target
// "takes it" or the reasons it would not and the line that fixes it.
#pragma once

#include "cli/cli_context.hpp"
#include "cli/json_writer.hpp"
#include "extract/image_reader.hpp"

#include <string>

namespace diskorra::cli {

void printTargets(const CliContext& context, const std::string& path, const ImageInfo& info);
// "image_kind" and "targets" keys of info's JSON object.
void writeTargets(JsonWriter& json, const std::string& path, const ImageInfo& info);

} // namespace diskorra::cli
