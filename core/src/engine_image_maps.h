// The dictionary record and the pinyin tables in a compiled image, for the parts of them that
// are still hash maps: written entry by entry and read back into owned maps.
#pragma once

#include <optional>

#include "data.h"
#include "image_io.h"
#include "pinyin.h"

namespace engine_image {

void write_record(image_io::Writer& out, const data::CorrectorData& record);
std::optional<data::CorrectorData> read_record(image_io::Reader& in);

void write_pinyin_tables(image_io::Writer& out, const pinyin::PinyinTables& tables);
std::optional<pinyin::PinyinTables> read_pinyin_tables(image_io::Reader& in);

}  // namespace engine_image
