// The engine's flat tables through a compiled image: each comes back answering as it was built,
// read in place, and each refuses offsets, lengths and ids that would send a lookup outside its
// arrays, and every cut of its bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bigram_table.h"
#include "core/image_fixture.h"
#include "data.h"
#include "image_io.h"
#include "pinyin_flat_index.h"
#include "pinyin_key_index.h"
#include "word_pool.h"
#include "wubi86.h"

namespace {

// Adds the words in their order; the round-trip test relies on each word's id being its position
// in the list.
word_pool::WordPool pool_of(const std::vector<std::string>& words) {
  word_pool::WordPool pool;
  for (const std::string& word : words) pool.add(word);
  return pool;
}

// The empty string is kept as a word too, so the round trip also covers an entry of zero length,
// with id 4.
const std::vector<std::string> kWords = {"你", "好", "你好", "中国", ""};

TEST(ImageTables, TablesComeBackInPlaceAndAnswerAsBuilt) {
  const word_pool::WordPool pool = pool_of(kWords);
  pinyin::FlatIndex index;
  index.append("ni", {0});
  // Ids are pool ids and may repeat: 2, 0, 2 reads back as 你好, 你, 你好.
  index.append("nihao", {2, 0, 2});
  pinyin::KeyLengthIndex keys;
  for (const char* key : {"ni", "nihao", "hao", "zhongguo"}) keys.insert(key);
  const data::PhraseTable phrases = data::PhraseTable::build({{"你好", {"ni3", "ha3o"}}});
  const data::BigramTable bigrams = data::BigramTable::build({{"你", {"好", "们"}}});

  image_io::Writer out;
  pool.write_image(out);
  index.write_image(out);
  keys.write_image(out);
  phrases.write_image(out);
  bigrams.write_image(out);
  // The image is one stream, so the tables must be read back in the order they were written;
  // at_end then shows that each read took exactly its own bytes.
  image_io::Reader in = reader_of(out.bytes());
  const auto pool_back = word_pool::WordPool::read_image(in);
  ASSERT_TRUE(pool_back.has_value());
  // The pool's size is what bounds the index's word ids, so the pool has to be read first.
  const auto index_back = pinyin::FlatIndex::read_image(in, pool_back->size());
  const auto keys_back = pinyin::KeyLengthIndex::read_image(in);
  const auto phrases_back = data::PhraseTable::read_image(in);
  const auto bigrams_back = data::BigramTable::read_image(in);
  ASSERT_TRUE(index_back && keys_back && phrases_back && bigrams_back);
  EXPECT_TRUE(in.at_end());

  // The pool's bytes point into the image rather than into a copy of them.
  EXPECT_TRUE(pool_back->bytes.is_view());
  for (std::size_t id = 0; id < kWords.size(); ++id) EXPECT_EQ(pool_back->find(kWords[id]), id);
  EXPECT_FALSE(pool_back->find("中").has_value());
  EXPECT_EQ(index_back->list(*index_back->find("nihao"), *pool_back).to_vector(),
            (std::vector<std::string>{"你好", "你", "你好"}));
  EXPECT_EQ(keys_back->count_longer("n"), 2u);
  EXPECT_EQ(phrases_back->readings_of("你好")->to_vector(),
            (std::vector<std::string>{"ni3", "ha3o"}));
  EXPECT_EQ(bigrams_back->followers_of("你")->to_vector(), (std::vector<std::string>{"好", "们"}));

  // A copy that learning changes owns its values; the image stays as it was.
  word_pool::WordPool grown = *pool_back;
  grown.add("们");
  // The new word gets the next id, 5, after the five words read from the image.
  EXPECT_EQ(grown.find("们"), kWords.size());
  EXPECT_FALSE(pool_back->find("们").has_value());
}

TEST(ImageTables, WubiTableComesBack) {
  // The process id in the name keeps test runs in separate processes from writing the same file.
  const std::string path =
      testing::TempDir() + "image_wubi_" + std::to_string(::getpid()) + ".json";
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(R"({"codes":{"wq":["你"],"wqiy":["你","您"],"vb":["好"]}})", file);
    std::fclose(file);
  }
  const wubi86::WubiEngine built = wubi86::WubiEngine::load(path).value;
  std::remove(path.c_str());
  // Only the built engine's table goes through the image; answers from the loaded JSON and from
  // the image are compared query by query.
  image_io::Reader in = reader_of(image_of(*built.table));
  auto table = wubi86::WubiTable::read_image(in);
  ASSERT_TRUE(table.has_value());
  EXPECT_TRUE(in.at_end());
  wubi86::WubiEngine engine;
  // The engine holds its table through a shared pointer to const, so the read table is moved into
  // one.
  engine.table = std::make_shared<const wubi86::WubiTable>(std::move(*table));
  EXPECT_EQ(engine.query("wq", 10).words, built.query("wq", 10).words);
  EXPECT_EQ(engine.query_wildcard("wzzy", 10).size(), 2u);  // 你 and 您 under wqiy
  EXPECT_EQ(engine.short_code(U'你'), built.short_code(U'你'));
}

// Writes a table's arrays by hand, so that a case can hold values no build would make.
struct Damage {
  const char* name;
  std::function<void(image_io::Writer&)> write;
  std::function<bool(image_io::Reader&)> read;  // whether the table was read
};

// Same layout that WordPool::read_image reads: the word bytes as one text, then the end offset of
// each word, then the hash slots.
void pool_arrays(image_io::Writer& out, const char* bytes, std::vector<std::uint32_t> ends,
                 std::vector<std::uint32_t> slots) {
  out.text(bytes);
  out.array(ends);
  out.array(slots);
}

bool read_pool(image_io::Reader& in) {
  return word_pool::WordPool::read_image(in).has_value();
}

TEST(ImageTables, OffsetsLengthsAndIdsOutOfRangeAreRefused) {
  // "ab", "c": a valid pool has ends {2, 3} and slots of ids + 1 in a power-of-two table.
  const word_pool::WordPool real = pool_of({"ab", "c"});
  // Slots copied from a real pool, so in each case below only the array named by the case differs
  // from valid data.
  const std::vector<std::uint32_t> slots(real.slots.begin(), real.slots.end());
  std::vector<std::uint32_t> stray = slots;
  *std::find(stray.begin(), stray.end(), 0u) = 3;
  std::vector<std::uint32_t> uneven = slots;
  uneven.resize(slots.size() + 2);
  const Damage cases[] = {
      {"ends run backwards",
       [&](auto& out) {
         // An end below the one before it would give the second word a negative length.
         pool_arrays(out, "abc", {2, 1}, slots);
       },
       read_pool},
      {"last end past the bytes",
       [&](auto& out) {
         // Three bytes but an end of 4, so the last word would run one byte past them.
         pool_arrays(out, "abc", {2, 4}, slots);
       },
       read_pool},
      {"last end short of the bytes",
       [&](auto& out) {
         // The ends cover three of the four bytes, leaving one byte that belongs to no word.
         pool_arrays(out, "abcd", {2, 3}, slots);
       },
       read_pool},
      {"slot names no word",
       [&](auto& out) {
         // A slot holds id + 1, so 3 names id 2, and the pool has only ids 0 and 1.
         pool_arrays(out, "abc", {2, 3}, {0, 1, 0, 3});
       },
       read_pool},
      {"slot table full",
       [&](auto& out) {
         // Two slots and two words leave no empty slot, a zero, in the table.
         pool_arrays(out, "abc", {2, 3}, {1, 2});
       },
       read_pool},
      {"slot table not a power of two",
       [&](auto& out) {
         // Six slots, which is not a power of two.
         pool_arrays(out, "abc", {2, 3}, {0, 1, 0, 2, 0, 0});
       },
       read_pool},
      {"index word id past the pool",
       [](auto& out) {
         // Index layout: key text, end of each key, end of each key's id list, then the ids.
         out.text("ni");
         out.array(std::vector<std::uint32_t>{2});
         out.array(std::vector<std::uint32_t>{1});
         // With a pool of 5 words the ids run 0 to 4, so 5 is one past the last.
         out.array(std::vector<std::uint32_t>{5});
       },
       [](auto& in) { return pinyin::FlatIndex::read_image(in, 5).has_value(); }},
      {"index list past the ids",
       [](auto& out) {
         out.text("ni");
         out.array(std::vector<std::uint32_t>{2});
         // The list ends at 2 while only one id follows.
         out.array(std::vector<std::uint32_t>{2});
         out.array(std::vector<std::uint32_t>{0});
       },
       [](auto& in) { return pinyin::FlatIndex::read_image(in, 5).has_value(); }},
      {"index list ends not one per key",
       [](auto& out) {
         out.text("ni");
         out.array(std::vector<std::uint32_t>{2});
         // Two list ends for the single key "ni".
         out.array(std::vector<std::uint32_t>{0, 1});
         out.array(std::vector<std::uint32_t>{0});
       },
       [](auto& in) { return pinyin::FlatIndex::read_image(in, 5).has_value(); }},
      {"key group not whole keys",
       [](auto& out) {
         out.number(3);
         out.text("");
         out.text("");
         out.text("nih");
       },
       [](auto& in) { return pinyin::KeyLengthIndex::read_image(in).has_value(); }},
      {"phrase reading id past the readings",
       [](auto& out) {
         // Words, then readings, then two arrays; the readings pool holds only "ni3", id 0, so the
         // 1 in the last array names no reading.
         pool_of({"你好"}).write_image(out);
         pool_of({"ni3"}).write_image(out);
         out.array(std::vector<std::uint32_t>{2});
         out.array(std::vector<std::uint32_t>{0, 1});
       },
       [](auto& in) { return data::PhraseTable::read_image(in).has_value(); }},
      {"follower ends past the followers",
       [](auto& out) {
         pool_of({"你", "好"}).write_image(out);
         // The runs end at 3 while only one follower is written.
         out.array(std::vector<std::uint32_t>{3});
         out.array(std::vector<std::uint32_t>{1});
       },
       [](auto& in) { return data::BigramTable::read_image(in).has_value(); }},
      {"more follower runs than words",
       [](auto& out) {
         pool_of({"你"}).write_image(out);
         // Two runs, but the word pool holds a single word.
         out.array(std::vector<std::uint32_t>{0, 0});
         out.array(std::vector<std::uint32_t>{});
       },
       [](auto& in) { return data::BigramTable::read_image(in).has_value(); }},
  };
  // Each write starts from a fresh writer, so no case's bytes leak into the next.
  for (const Damage& c : cases) {
    image_io::Writer out;
    c.write(out);
    image_io::Reader in = reader_of(out.bytes());
    EXPECT_FALSE(c.read(in)) << c.name;
    // A refusal must also leave the reader in its failed state, not only return an empty result.
    EXPECT_FALSE(in.ok()) << c.name;
  }
  // The same arrays with consistent values are read: the cases fail for their damage alone.
  image_io::Writer out;
  // Control case: the same arrays the damaged cases start from are accepted, and "c" is found as
  // id 1.
  pool_arrays(out, "abc", {2, 3}, slots);
  image_io::Reader in = reader_of(out.bytes());
  const auto pool = word_pool::WordPool::read_image(in);
  ASSERT_TRUE(pool.has_value());
  EXPECT_EQ(pool->find("c"), 1u);
}

TEST(ImageTables, EveryCutIsRefused) {
  const std::string whole = image_of(data::PhraseTable::build({{"你好", {"ni3", "ha3o"}}}));
  // Cuts run from 0, the empty input, to one byte short of the whole image; the whole image itself
  // is not tried.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    image_io::Reader in = reader_of(whole.substr(0, cut));
    EXPECT_FALSE(data::PhraseTable::read_image(in).has_value()) << "cut at " << cut;
  }
}

}  // namespace
