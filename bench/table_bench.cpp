// table_bench: a table shaped like the roster (340-byte records, nine keys: eight with
// duplicates over team and statistics, one unique player number) driven through TableHandle.
// Prints adds per second inside one stream batch, fetches by the unique key per second, and
// key-order reads per second along the batting-average key.
//   table_bench [--records N] [--dir DIR]      (default 100,000 records)
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "driver/ops/table_handle.h"
#include "driver/table/definition_builder.h"

using namespace larkspur;

namespace {

// Reads the steady clock, which does not jump when the system time is set, so an interval cannot
// come out negative.
double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// b.field returns the number that the keys below use, so a field must be declared before any key
// that names it. Bytes 169 to 188, 193 to 304 and 320 to 339 have no field here, although fill
// writes numbers there.
Definition rosterShape() {
  DefinitionBuilder b(340);
  auto field = [&](uint8_t type, uint16_t offset, uint16_t size, const char* label,
                   uint8_t places = 0) { return b.field(type, offset, size, label, places); };
  uint16_t team = field(FieldType::Long, 0, 4, "ROS:TEASYSID");
  uint16_t player = field(FieldType::Long, 4, 4, "ROS:PLASYSID");
  uint16_t first = field(FieldType::String, 8, 15, "ROS:FIRSTNAME");
  uint16_t last = field(FieldType::String, 23, 15, "ROS:LASTNAME");
  field(FieldType::String, 38, 131, "ROS:ADDRESSETC");
  uint16_t homeRuns = field(FieldType::Long, 189, 4, "ROS:HOMERUNS");
  uint16_t bat = field(FieldType::Decimal, 305, 3, "ROS:BATAVG", 3);
  uint16_t slug = field(FieldType::Decimal, 308, 3, "ROS:SLUGAVG", 3);
  uint16_t fieldAvg = field(FieldType::Decimal, 311, 3, "ROS:FIELDAVG", 3);
  uint16_t onBase = field(FieldType::Decimal, 314, 3, "ROS:OBPCT", 3);
  uint16_t era = field(FieldType::Decimal, 317, 3, "ROS:ERA", 2);
  auto key = [&](const char* label, uint8_t flags, std::vector<KeyComponent> components) {
    b.key(flags, std::move(components), label);
  };
  const uint8_t dup = KeyFlag::Duplicates | KeyFlag::Optional | KeyFlag::NoCase;
  // A component pairs a field number with 1 for descending or 0 for ascending: within a team the
  // averages and home runs come highest first, ROS:ERA lowest first.
  key("ROS:TEAPLAYERKEY", dup, {{team, 0}, {last, 0}, {first, 0}});
  key("ROS:BATAVGKEY", dup, {{team, 0}, {bat, 1}});
  key("ROS:SLUGAVGKEY", dup, {{team, 0}, {slug, 1}});
  key("ROS:HRUNKEY", dup, {{team, 0}, {homeRuns, 1}});
  key("ROS:ERAKEY", dup, {{team, 0}, {era, 0}});
  key("ROS:ONBASEKEY", dup, {{team, 0}, {onBase, 1}});
  key("ROS:FIELDAVGKEY", dup, {{team, 0}, {fieldAvg, 1}});
  // The one key without KeyFlag::Duplicates. Keys are numbered from 0 in the order they are added,
  // so this is the 7 passed to fetchByKey, and ROS:BATAVGKEY is the 1 passed to startOfKey; moving
  // a key means changing those numbers.
  key("ROS:PLASYSIDKEY", KeyFlag::Primary | KeyFlag::Optional | KeyFlag::NoCase, {{player, 0}});
  key("ROS:PLAYERKEY", dup, {{last, 0}, {first, 0}});
  return b.definition();
}

// Splits the number into five decimal digits and stores two to a byte after a lone leading one.
// 345 gives 0, 0, 3, 4, 5 and the bytes 00 03 45: .345 with three places, 3.45 with two. Anything
// above 99999 loses its high digits.
void packDecimal(uint8_t* p, unsigned digits) {  // 3 bytes, 5 digits, positive
  unsigned d[5];
  for (int i = 4; i >= 0; --i) d[i] = digits % 10, digits /= 10;
  p[0] = uint8_t(d[0]);
  p[1] = uint8_t(d[1] << 4 | d[2]);
  p[2] = uint8_t(d[3] << 4 | d[4]);
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t records = 100'000;
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--records" && i + 1 < argc)
      records = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else {
      std::fprintf(stderr, "usage: table_bench [--records N] [--dir DIR]\n");
      return 2;
    }
  }
  std::string path = dir + "/ROSTER.LKF";
  std::filesystem::remove(path);
  // The handle is given this buffer's address, and add and fetchByKey take no record argument:
  // fill and the fetch loop write straight into it, so the vector must not be resized while t is
  // in use.
  std::vector<uint8_t> buf(340);
  TableHandle t(path, "", TableHandle::kCreateAllowed, buf.data(), rosterShape());
  if (int rc = t.open(platform::OpenMode::ReadWrite | platform::OpenMode::DenyNone |
                      platform::OpenMode::Create)) {
    std::fprintf(stderr, "table_bench: cannot create %s (error %d)\n", path.c_str(), rc);
    return 1;
  }
  std::mt19937 rng(20261222);
  const char* names[] = {"Ruth", "Cobb", "Aaron", "Mays", "Young", "Gehrig", "Wagner", "Speaker"};
  auto fill = [&](uint32_t i) {
    // Spaces pad the names, which are copied without a terminator; the longest last name, such as
    // Speaker999, takes 10 of its 15 bytes.
    std::fill(buf.begin(), buf.end(), ' ');
    // Player numbers run from 1 to records without a gap, which keeps them unique and lets the
    // fetch loop draw any number in that range and expect a hit.
    int32_t team = int32_t(1 + rng() % 200), player = int32_t(i + 1);
    std::memcpy(buf.data(), &team, 4);
    std::memcpy(buf.data() + 4, &player, 4);
    std::string first = names[rng() % 8],
                last = std::string(names[rng() % 8]) + std::to_string(rng() % 1000);
    std::memcpy(buf.data() + 8, first.data(), first.size());
    std::memcpy(buf.data() + 23, last.data(), last.size());
    for (int off = 169; off < 305; off += 4) {
      int32_t v = int32_t(rng() % 200);
      std::memcpy(buf.data() + off, &v, 4);
    }
    for (int off = 305; off <= 317; off += 3) packDecimal(buf.data() + off, rng() % 1000);
    for (int off = 320; off < 340; off += 4) {
      int32_t v = int32_t(rng() % 30);
      std::memcpy(buf.data() + off, &v, 4);
    }
  };

  auto start = std::chrono::steady_clock::now();
  t.beginBatch();
  for (uint32_t i = 0; i < records; ++i) {
    fill(i);
    if (int rc = t.add()) {
      std::fprintf(stderr, "table_bench: add %u failed with %d\n", i, rc);
      return 1;
    }
  }
  if (int rc = t.endBatch()) {
    std::fprintf(stderr, "table_bench: the batch's commit failed with %d\n", rc);
    return 1;
  }
  // Taken after endBatch, so the cost of the commit counts in the add rate.
  double addSeconds = seconds(start);

  const uint32_t fetches = std::min<uint32_t>(records, 100'000);
  start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < fetches; ++i) {
    int32_t player = int32_t(1 + rng() % records);
    std::memcpy(buf.data() + 4, &player, 4);
    if (t.fetchByKey(7) != 0) {
      std::fprintf(stderr, "table_bench: player %d not found\n", player);
      return 1;
    }
  }
  double fetchSeconds = seconds(start);

  start = std::chrono::steady_clock::now();
  // Any non-zero result of next ends the walk, an error as well as the end of the key; the exit
  // code compares read with records to tell whether the whole table was read.
  t.startOfKey(1);
  uint32_t read = 0;
  while (t.next() == 0) ++read;
  double readSeconds = seconds(start);
  t.close();

  // Zeroed first, so a failed stat prints a size of 0.
  struct stat st {};
  ::stat(path.c_str(), &st);
  std::printf("table_bench: %u records of 340 bytes, nine keys (eight with duplicates)\n", records);
  std::printf("  adds/s inside one stream batch       %12.0f\n", records / addSeconds);
  std::printf("  fetches/s by the unique key (random) %12.0f   (each its own access)\n",
              fetches / fetchSeconds);
  std::printf("  key-order reads/s (batting average)  %12.0f   (%u records read)\n",
              read / readSeconds, read);
  std::printf("  bytes on disk per record             %12.1f\n", double(st.st_size) / records);
  std::filesystem::remove(path);
  return read == records ? 0 : 1;
}
