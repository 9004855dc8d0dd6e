// What lkf takes from outside, run as the built tool: names completed alike by every command,
// inputs that are not regular files or are too large refused at once, and the owner string of
// an encrypted file taken without ever standing on the command line or in the output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/lkf_run.h"

namespace {

namespace fs = std::filesystem;
using lkfrun::Result;

const char* kDefinition = R"({"record_length": 8, "fields": [
  {"label": "T:ID", "type": "LONG", "offset": 0, "size": 4},
  {"label": "T:N", "type": "LONG", "offset": 4, "size": 4}],
 "keys": [{"label": "T:IDKEY", "flags": 0, "components": [{"field": "T:ID", "descending": false}]}]})";
const char* kRecords = "{\"T:ID\": 1, \"T:N\": 10}\n{\"T:ID\": 2, \"T:N\": 20}\n";

class LkfInput : public ::testing::Test {
 protected:
  void SetUp() override {
    def_ = write("def.json", kDefinition);
    records_ = write("records.jsonl", kRecords);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& contents) {
    std::ofstream(path(name), std::ios::binary) << contents;
    return path(name);
  }
  Result run(const std::vector<std::string>& args, const lkfrun::Setting& setting = {}) {
    return lkfrun::run(dir_.string(), args, setting);
  }
  lkfrun::ScratchDir scratch_{"lkf-input-test"};
  const fs::path& dir_ = scratch_.path();
  std::string def_, records_;
};

// Every command that names a Larkspur file finds it as the program would: ".LKF" added to a
// name without an extension, backslashes taken as "/".
TEST_F(LkfInput, EveryCommandCompletesTheNameAsTheProgramDoes) {
  ASSERT_EQ(run({"load", path("P"), "--definition", def_, records_}).status, 0);
  ASSERT_TRUE(fs::exists(path("P.LKF")));
  std::string backslashed = path("P");
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  for (const std::string& name : {path("P"), path("P.LKF"), backslashed}) {
    for (const char* command : {"info", "tables", "definition", "check", "dump", "rebuild"}) {
      SCOPED_TRACE(std::string(command) + " " + name);
      Result r = run({command, name});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
    }
  }
  // A file without an extension is not what the program would open; the message says why.
  fs::copy_file(path("P.LKF"), path("bare"));
  Result r = run({"info", path("bare")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "lkf: " + path("bare.LKF") +
                       ": No such file (lkf adds .LKF to a name without an extension, as the "
                       "program does)\n");
}

// Devices, directories, pipes and huge files are refused before anything is read or made, in
// bounded time: the child is stopped by an alarm if it takes more than a few seconds.
TEST_F(LkfInput, WhatIsNotARegularFileOrIsTooLargeIsRefusedAtOnce) {
  ASSERT_EQ(run({"load", path("P.LKF"), "--definition", def_, records_}).status, 0);
  std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string huge = path("huge.json");
  {
    std::ofstream(huge).put(' ');
    fs::resize_file(huge, uint64_t(8) << 30);  // sparse: 8 GiB that take no room
  }
  std::string bigRecords = path("big.jsonl");
  {
    std::ofstream(bigRecords).put(' ');
    fs::resize_file(bigRecords, uint64_t(300) << 20);
  }
  std::string longLine = write("long.jsonl", std::string(kRecords) + "{\"T:ID\": 3, \"T:N\": " +
                                                 std::string(size_t(2) << 20, '1') + "}\n");
  const std::string dev = "not a regular file (a character device)";
  struct Case {
    std::vector<std::string> args;
    std::string shown, message;
  } cases[] = {
      {{"info", "/dev/zero"}, "/dev/zero", dev},
      {{"check", "/dev/null"}, "/dev/null", dev},
      {{"tables", "/dev/zero"}, "/dev/zero", dev},
      {{"dump", "/dev/zero"}, "/dev/zero", dev},
      {{"definition", "/dev/urandom"}, "/dev/urandom", dev},
      {{"rebuild", "/dev/zero"}, "/dev/zero", dev},
      {{"info", dir_.string()}, dir_.string(), "is a directory"},
      {{"info", fifo}, fifo, "not a regular file (a FIFO)"},
      {{"load", "/dev/null", "--definition", def_, records_}, "/dev/null", dev},
      {{"load", dir_.string(), "--definition", def_, records_}, dir_.string(), "is a directory"},
      {{"load", path("Q.LKF"), "--definition", "/dev/zero", records_}, "/dev/zero", dev},
      {{"load", path("Q.LKF"), "--definition", def_, "/dev/zero"}, "/dev/zero", dev},
      {{"load", path("Q.LKF"), "--definition", fifo, records_},
       fifo,
       "not a regular file (a FIFO)"},
      {{"load", path("Q.LKF"), "--definition", dir_.string(), records_},
       dir_.string(),
       "is a directory"},
      {{"load", path("Q.LKF"), "--definition", huge, records_},
       huge,
       "is larger than lkf reads (at most 4 MiB)"},
      {{"load", path("Q.LKF"), "--definition", def_, bigRecords},
       bigRecords,
       "is larger than lkf reads (at most 256 MiB)"},
      {{"load", path("Q.LKF"), "--definition", def_, longLine},
       longLine + ":3",
       "the line is longer than lkf reads (at most 1 MiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + (c.args.size() > 3 ? " " + c.args[3] : ""));
    Result r = run(c.args);
    EXPECT_EQ(r.status, 1) << "-1 is a child stopped by its alarm";
    EXPECT_EQ(r.err, "lkf: " + c.shown + ": " + c.message + "\n");
  }
  EXPECT_FALSE(fs::exists("/dev/null.LKF"));
  EXPECT_FALSE(fs::exists(path("Q.LKF")));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// An encrypted file is read with its owner string, from LKF_OWNER or asked for with --owner;
// the string never appears in what the tool prints.
TEST_F(LkfInput, AnEncryptedFileIsReadWithItsOwnerString) {
  const std::string secret = "Rosebud-1927";
  lkfrun::Setting env{{"LKF_OWNER=" + secret}, ""};
  std::string file = path("E.LKF");
  Result r = run({"load", file, "--definition", def_, records_}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lktest::readBytes(file).find("lArK"), std::string::npos) << "the file is not encrypted";

  const std::string rows = "{\"T:ID\": 1, \"T:N\": 10}\n{\"T:ID\": 2, \"T:N\": 20}\n";
  r = run({"dump", file}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows);
  r = run({"dump", file, "--owner"}, lkfrun::Setting{{}, secret + "\n"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows);
  for (const char* command : {"info", "check", "tables", "rebuild"}) {
    SCOPED_TRACE(command);
    r = run({command, "--owner", file}, lkfrun::Setting{{}, secret + "\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find(secret), std::string::npos);
    EXPECT_EQ(r.err.find(secret), std::string::npos);
  }

  // A backup of it is encrypted with the same owner string, and reads back with it.
  r = run({"backup", file, path("copies")}, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find(secret), std::string::npos);
  const std::string copy = path("copies/E.LKF");
  EXPECT_EQ(lktest::readBytes(copy).find("lArK"), std::string::npos) << "the copy is not encrypted";
  r = run({"dump", copy}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, rows);

  struct Refusal {
    const char* what;
    lkfrun::Setting setting;
    std::vector<std::string> extra;
    std::string message;
  } refusals[] = {
      {"no owner string",
       {},
       {},
       "lkf: " + file +
           ": not a Larkspur file (if it is encrypted, give its owner string: --owner or "
           "LKF_OWNER)\n"},
      {"another owner string",
       {{"LKF_OWNER=" + secret + "x"}, ""},
       {},
       "lkf: " + file + ": not a Larkspur file, or not encrypted with this owner string\n"},
      {"--owner with nothing to read",
       {},
       {"--owner"},
       "lkf: no owner string was given (--owner reads one line)\n"},
      {"--owner with an empty line", {{}, "\n"}, {"--owner"}, "lkf: the owner string is empty\n"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"dump", file};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    r = run(args, c.setting);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
  }
}

}  // namespace
