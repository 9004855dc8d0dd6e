// The import windows of the storage engine on Qt: "Import File" (file name, owner and
// options, with "..." opening the open-file dialog) and "Select" (a list of table names).
// The runtime hands this table to the driver with its other services.
//
// The owner entry is masked: the owner string is a password and is never shown as typed.
#pragma once
#include <string>

#include "larkspur/contract.h"

class QWidget;

namespace runtime {

const larkspur::ImportUi& QtImportUi();

// The open-file dialog's error when the chosen path does not fit the file name entry.
constexpr int kOpenDialogPathTooLong = 0x3003;

// The filter of an open-file request ("Larkspur Files (*.lkf)|*.LKF|All Files (*.*)|*.*") as
// the Qt dialog takes it: "Larkspur Files (*.lkf *.LKF);;All Files (*)".
std::string QtFileFilter(const std::string& pairs);

}  // namespace runtime
