// The file manager: one declared data file (a FileDeclaration) and every operation the
// application performs on it, each carried out by the engine's entry function.
//
// A DataFile builds the engine's control block from its declaration once and keeps it for its
// whole life; the engine keeps its TableHandle in the block's slot. Every operation returns
// its error (0 for success) and leaves it, as number and text, in lastError() of the file and in
// lastFileError() of the runtime (success clears both). For a code the engine reports in its own
// terms the number is 90 and the engine's code and text stand beside it (error_texts.h).
//
// Record buffers, control blocks and the last error are shared by every window without locks:
// the application runs one event at a time on one thread, never in parallel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "larkspur/contract.h"
#include "platform/runtime/expression.h"
#include "platform/runtime/file_declaration.h"
#include "platform/runtime/files/error_texts.h"
#include "platform/runtime/value.h"

namespace runtime {

// Open modes: an access mode ORed with a sharing mode (the contract's).
namespace OpenMode = larkspur::OpenMode;

// A field's value in a record image: SHORT and LONG as whole numbers, DECIMAL exactly,
// STRING as its bytes with their blank padding.
Value readField(const FieldDecl& field, const uint8_t* record);
// Stores `v` in the field: a number out of the field's range (or a decimal with too many
// digits) is refused and the record left untouched; text is cut or blank-padded to the length.
bool writeField(const FieldDecl& field, uint8_t* record, const Value& v);

class DataFile {
 public:
  // The declaration is copied; its record buffer must outlive the DataFile.
  explicit DataFile(const FileDeclaration& declaration);
  ~DataFile();  // closes the file when it is open and frees the engine's handle
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  const FileDeclaration& declaration() const { return decl_; }
  const std::string& label() const { return decl_.label; }
  uint8_t* record() const { return decl_.record; }

  // Keys and fields by name, without regard to case ("GAM:DateKey", "tea:teamname").
  int keyNumber(std::string_view name) const;  // 1-based; 0 when there is no such key
  const FieldDecl* field(std::string_view name) const;
  std::optional<Value> get(std::string_view name) const;
  bool set(std::string_view name, const Value& v);
  // Clears the record buffer: texts blank, numbers zero.
  void clear();
  // Binds every field's name to a reader of the record buffer, for filters.
  void bindFields(Bindings& names) const;

  // Opening and maintenance.
  int open(uint16_t mode = OpenMode::Shared);
  // An empty file with the declared fields and keys (the handle is discarded). A file or table
  // that exists is left as it is (another station made it since this one found it missing),
  // unless the caller asks to replace the table by a new empty one.
  enum class Creation { WhenMissing, Replacing };
  int create(Creation how = Creation::WhenMissing);
  int close();
  bool isOpen() const { return open_; }
  int rebuildKeys();         // every key; the file need not be open
  int32_t records();         // number of records (0 with the error on failure)
  int32_t entries(int key);  // number of entries of a key
  // A dynamic index for `key` over `components` ("[+|-]label, ..."), holding the records that
  // pass `filter` (empty: all); the filter's names resolve against `names` and this file's
  // fields, which during the build read the record the engine is indexing.
  int buildIndex(int key, std::string_view components, std::string_view filter = {},
                 const Bindings& names = Bindings());

  // Sequences: key 0 is physical (record) order.
  int setPhysical();                          // from the first record
  int setPhysicalFrom(int32_t recordNumber);  // from a record number (<= 0: the first)
  int setKey(int key);                        // from the start of the key
  int setKeyFromValues(int key);              // the first entry at or after the buffer's values
  int setKeyFromValues(int key, int32_t recordNumber);      // and among equal values from a record
  int setKeyFromRecord(int key, int32_t recordNumber);      // at a record's entry of the key
  int setFromPosition(int key, std::string_view position);  // a position from position()
  int next();
  int previous();

  // Records.
  int fetch(int key);                                     // by the key values in the buffer
  int fetchPosition(int key, std::string_view position);  // the record of a position
  int add();
  int append();   // add without maintaining the keys (rebuild them afterwards)
  int rewrite();  // the current record becomes the buffer
  int remove();   // delete the current record
  // The record this program last added or rewrote in the file (its record number; 0 when
  // none, or when that record has been deleted since or forgotten). A list re-positions on it
  // after an update form has written.
  int32_t lastWritten() const { return lastWritten_; }
  void forgetLastWritten() { lastWritten_ = 0; }
  void watch();                 // the next fetch arms change detection for rewrite (89)
  void hold(int seconds = -1);  // the next fetch holds its record (-1: wait for ever)
  int release();                // release a held record
  bool duplicate(int key = 0);  // would the buffer duplicate a unique key (0: any key)
  int32_t recordNumber();       // the current record's number

  // Positions: the engine's bytes for the current record in record order (key 0) or a key.
  std::string position(int key = 0);

  // Table locks and stream batches.
  int lock(int seconds = -1);  // -1: wait as long as needed
  int unlock();
  int beginStream();
  int endStream();

  // A driver text ("TCF=...", "PNM=..."): the engine's answer.
  std::string send(std::string_view text);
  // The file's name: its full path when open, the declared name otherwise.
  std::string name();

  const ErrorInfo& lastError() const { return error_; }
  larkspur::ControlBlock& controlBlock() { return cb_; }

 private:
  friend int beginTransaction(const std::vector<DataFile*>& files, int timeoutSeconds);
  friend int commitTransaction();
  friend int rollbackTransaction();
  struct Outcome {
    int32_t result = 0;
    int error = 0;
    std::string text;
  };
  // Calls the engine and records the error; `quiet`: a refusal without a code is not an error.
  Outcome call(uint16_t op, std::initializer_list<larkspur::Arg> args = {}, bool quiet = false);
  int fail(ErrorInfo e);
  int noteWritten(int rc);  // after an add or rewrite: the record is the last written
  void freeHandle();
  // Ends a transaction or a failed start of one: `op` (quietly) on files [from, to), then every
  // file's lock released. The result is the failure of `failed` if given, else the first error.
  static int endTransaction(const std::vector<DataFile*>& files, size_t from, size_t to,
                            uint16_t op, DataFile* failed);

  FileDeclaration decl_;
  std::vector<larkspur::FieldEntry> fields_;
  std::vector<larkspur::KeyEntry> keys_;
  std::vector<std::vector<int16_t>> components_;
  larkspur::ControlBlock cb_{};
  bool open_ = false;
  int32_t lastWritten_ = 0;
  ErrorInfo error_;
};

// The last error of any file operation (what the application's messages show).
const ErrorInfo& lastFileError();
// Puts back an error kept from an earlier operation, so that a message shown after what undid
// that operation (a rollback) names the error that made it fail.
void setLastFileError(const ErrorInfo& e);

// A transaction over a set of open files (one per process): each file's table is locked,
// waiting at most `timeoutSeconds` (-1: as long as needed), then joins the transaction. On
// failure nothing stays locked and no transaction is active. Commit makes every change of every
// file durable together; roll back discards them. Both release the locks.
int beginTransaction(const std::vector<DataFile*>& files, int timeoutSeconds);
int commitTransaction();
int rollbackTransaction();

}  // namespace runtime
