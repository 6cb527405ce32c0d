// The dictionary record and the pinyin tables in a compiled image, through their own writers and
// readers.
#include "engine_image_maps.h"

namespace engine_image {

void write_record(image_io::Writer& out, const data::CorrectorData& record) {
  record.write_image(out);
}

std::optional<data::CorrectorData> read_record(image_io::Reader& in) {
  return data::CorrectorData::read_image(in);
}

void write_pinyin_tables(image_io::Writer& out, const pinyin::PinyinTables& tables) {
  tables.write_image(out);
}

std::optional<pinyin::PinyinTables> read_pinyin_tables(image_io::Reader& in) {
  return pinyin::PinyinTables::read_image(in);
}

}  // namespace engine_image
