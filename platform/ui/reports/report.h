// A report being printed: open it, print one detail per line of the program's walk, close it.
//
// The report does the page work its layout describes:
//  - every page carries the page form (drawn first, behind everything) and the page header;
//  - details follow one another down the report area; a band that does not fit begins a new
//    page, and a group header begins one when it would stand at the foot of a page without the
//    first detail of its group below it;
//  - the groups' values are read before each detail; a change ends the group (its footer, and
//    those of the groups inside it, print first) and begins the next (headers, outermost
//    first); closing prints the footers of the groups still open;
//  - a field reads its value when its band prints; a group footer shows the values its fields
//    had when the group's last detail printed, since by the time a change of group is seen the
//    record buffers already hold the next group's line;
//  - a group whose layout asks for it shows its header again at the top of every page it goes
//    on to (the column headings over the rest of a long list and over its totals);
//  - a report closed without any detail still prints one page with its page form and header.
//
// Opening begins the print job (on the printer chosen in "Print Setup...", else a new PDF file
// in the Reports folder, report_output.h); closing ends it and, for a PDF, puts the file under
// its name once it is whole, with the layout's spreadsheet beside it. Errors come back as false
// with the reason in the program's words, and a PDF that could not be written whole leaves no
// file behind; nothing throws.
//
//   Report report(hittingLayout);              // fields bound to the record buffers
//   if (!report.open(&error)) ...              // show `error`
//   while (/* the walk reads a line */) report.print();
//   report.close(&error);                      // report.outputFile() names the PDF written
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/reports/report_layout.h"

namespace runtime {

class Report {
 public:
  explicit Report(ReportLayout layout);
  ~Report();  // an open report is closed: its job ends with what was printed
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Begins the print job. False with *error when the printer or the file cannot be used.
  bool open(std::string* error = nullptr);
  // Prints one detail with the values its fields read now, and the group bands around it.
  bool print(std::string* error = nullptr);
  // Prints the open groups' footers and ends the print job. False with *error when the job
  // could not be finished (an unfinished PDF file is removed) or its spreadsheet could not be
  // written (the PDF stays, no spreadsheet file is left).
  bool close(std::string* error = nullptr);

  bool isOpen() const;
  // The PDF file of the job (written under this name when the job closes); empty when it goes
  // to a printer or was never opened. spreadsheetFile(): the CSV beside it, or empty.
  const std::string& outputFile() const { return outputFile_; }
  std::string spreadsheetFile() const;
  int pagesPrinted() const { return pages_; }
  int detailsPrinted() const { return details_; }

 private:
  struct Job;
  using FieldTexts = std::vector<std::string>;

  // `continuing`: how many groups, from the outermost, go on over a page break that the band
  // causes (their headers repeat at the top of the new page when their layout asks for it).
  bool startPage(size_t continuing, std::string* error);
  bool makeRoom(int height, size_t continuing, std::string* error);
  bool placeBand(const ReportBand& band, const FieldTexts* fieldTexts, size_t continuing,
                 std::string* error);
  void drawBand(const ReportBand& band, int left, int top, const FieldTexts* fieldTexts);
  FieldTexts formatFields(const ReportBand& band) const;

  ReportLayout layout_;
  std::unique_ptr<Job> job_;
  std::string outputFile_;
  int pages_ = 0;
  int details_ = 0;
  int cursor_ = 0;                       // top of the next band in the area
  int pageStart_ = 0;                    // where the page's own bands begin
  std::vector<Value> groupValues_;       // the open groups' values
  std::vector<FieldTexts> footerTexts_;  // their footers as of the last detail
};

}  // namespace runtime
